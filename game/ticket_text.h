// A ticket as a player types it: "1 2 3 4 5 + 6", the main numbers, then
// after a + the bonus drum's. Read against a game's drums, so that a ticket
// it cannot hold is refused with what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/any_drawing.h"
#include "game/lottery.h"

namespace kelbo {

struct TicketRead {
  std::optional<GameTicket> ticket;
  std::string problem;  // one line, when there is no ticket
};

// The numbers, apart by blanks or commas, in any order; the game's name
// is for the messages. A bonus ball drawn from the main drum is matched
// against the main numbers, so such a game's tickets have no + part.
TicketRead ParseTicket(const Lottery& game, std::string_view text);

// "1 2 3 4 5 + 6", the numbers in increasing order, as ParseTicket reads it.
std::string TicketText(const GameTicket& ticket);

}  // namespace kelbo
