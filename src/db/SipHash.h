#pragma once
#include <QtEndian>
#include <QtGlobal>

#include <cstring>

namespace ly {

// SipHash-2-4: a 64-bit hash keyed by 128 bits, made so that someone who
// does not know the key can neither tell its values from random ones nor
// pick inputs whose values agree, however he chooses them. Fed in pieces;
// the value is that of their bytes one after another.
class SipHash {
public:
    SipHash(quint64 k0, quint64 k1)
        : v0_(k0 ^ 0x736f6d6570736575ULL), v1_(k1 ^ 0x646f72616e646f6dULL), v2_(k0 ^ 0x6c7967656e657261ULL),
          v3_(k1 ^ 0x7465646279746573ULL)
    {
    }

    void add(const void *data, std::size_t n)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        length_ += n;
        while (n > 0 && filled_ > 0) {
            tail_ |= quint64(*p++) << (8 * filled_);
            --n;
            if (++filled_ == 8) {
                block(tail_);
                tail_ = 0;
                filled_ = 0;
            }
        }
        for (; n >= 8; n -= 8, p += 8)
            block(qFromLittleEndian<quint64>(p));
        for (; n > 0; --n)
            tail_ |= quint64(*p++) << (8 * filled_++);
    }

    quint64 value()
    {
        block((quint64(length_) << 56) | tail_);
        v2_ ^= 0xff;
        for (int i = 0; i < 4; ++i)
            round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    static quint64 rotl(quint64 x, int b) { return (x << b) | (x >> (64 - b)); }
    void round()
    {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }
    void block(quint64 m)
    {
        v3_ ^= m;
        round();
        round();
        v0_ ^= m;
    }

    quint64 v0_, v1_, v2_, v3_;
    quint64 tail_ = 0;
    int filled_ = 0;
    std::size_t length_ = 0;
};

} // namespace ly
