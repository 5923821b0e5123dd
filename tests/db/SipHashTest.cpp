#include "db/SipHash.h"

#include <gtest/gtest.h>

#include <array>

using ly::SipHash;

// The values the algorithm's authors publish for the key 00..0f and the
// messages 00, 01, ..., whole or fed in pieces that cross its 8-byte blocks.
TEST(SipHash, GivesThePublishedValuesWholeOrInPieces)
{
    const quint64 k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    std::array<unsigned char, 15> message{};
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<unsigned char>(i);
    SipHash empty(k0, k1);
    EXPECT_EQ(empty.value(), 0x726fdb47dd0e0e31ULL);
    SipHash whole(k0, k1);
    whole.add(message.data(), message.size());
    EXPECT_EQ(whole.value(), 0xa129ca6149be45e5ULL);
    SipHash pieces(k0, k1);
    pieces.add(message.data(), 3);
    pieces.add(message.data() + 3, 9);
    pieces.add(message.data() + 12, 3);
    EXPECT_EQ(pieces.value(), 0xa129ca6149be45e5ULL);
}
