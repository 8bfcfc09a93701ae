#pragma once

#include "Platform/SecretStore.h"

#include <memory>

namespace corvane {

// The freedesktop Secret Service (gnome-keyring, KeePassXC …) on the session bus, through libsecret.
// Items go to the default collection with the attributes "service" and "account" and binary data.
// There is deliberately no fallback: without a running service every call throws
// SecretStoreError unavailable.
class SecretServiceStore final : public SecretStore {
public:
    void store(const std::string& service, const std::string& account, const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& service, const std::string& account) override;
    void clear(const std::string& service, const std::string& account) override;

    static std::shared_ptr<SecretServiceStore> shared();
};

}  // namespace corvane
