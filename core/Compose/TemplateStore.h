#pragma once

#include "Compose/MailTemplate.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <vector>

namespace corvane {

// The stored templates.
class TemplateStore {
public:
    explicit TemplateStore(MailStore store);

    // By name without regard to letter case.
    std::vector<MailTemplate> templates() const;
    // Stores the template with its name trimmed and the change time now, under its id when it
    // has one (again under that id when the row was deleted meanwhile), else under a new one.
    // Returns what was stored.
    MailTemplate saveTemplate(MailTemplate mailTemplate) const;
    // Nothing happens for an id without a row.
    void deleteTemplate(std::int64_t id) const;

private:
    MailStore store_;
};

}  // namespace corvane
