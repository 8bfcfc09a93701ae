#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// Why an OAuth sign-in did not add or repair an account. No user text of its own: the
// application picks one by case. what() names the case only, never an address or a secret.
class AddAccountError : public std::runtime_error {
public:
    enum class Case {
        // A repair signed in with another mailbox than the account's.
        differentAccount,
        // This build has no client id for the provider, or the account has no OAuth sign-in.
        notConfigured,
        // The organisation must approve the application first.
        adminConsentRequired,
        // Anything else: logged where it happened.
        failed,
    };

    static AddAccountError differentAccount(std::string expected, std::string actual);
    static AddAccountError notConfigured();
    static AddAccountError adminConsentRequired();
    static AddAccountError failed();

    Case kind() const noexcept { return kind_; }
    // Only for differentAccount: the account's address and the one signed in with.
    const std::string& expected() const noexcept { return expected_; }
    const std::string& actual() const noexcept { return actual_; }

private:
    AddAccountError(Case kind, std::string expected, std::string actual);

    Case kind_;
    std::string expected_;
    std::string actual_;
};

}  // namespace corvane
