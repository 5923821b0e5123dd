#pragma once

namespace ly {

// Sets a flag for a scope and gives it back its earlier value however the
// scope ends (re-entry guards of the windows' event handlers).
class FlagScope {
public:
    explicit FlagScope(bool &flag, bool value = true) : flag_(flag), old_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag_;
    bool old_;
};

} // namespace ly
