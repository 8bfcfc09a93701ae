#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The life of an outgoing message. The one raw string that differs from its case name is "undo_window".
enum class OutboxState {
    queued,
    undoWindow,
    sending,
    sent,
    failed,
};

template <>
struct EnumRawValues<OutboxState> {
    static constexpr std::string_view typeName = "OutboxState";
    static constexpr std::array<std::pair<OutboxState, std::string_view>, 5> cases{{
        {OutboxState::queued, "queued"},
        {OutboxState::undoWindow, "undo_window"},
        {OutboxState::sending, "sending"},
        {OutboxState::sent, "sent"},
        {OutboxState::failed, "failed"},
    }};
};

}  // namespace corvane
