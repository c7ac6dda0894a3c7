// A game of one's own in a small TOML file, in the same terms as the games
// built in; and a game named on a command line, built in or from a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/lottery.h"

namespace kelbo {

struct GameRead {
  std::optional<Lottery> game;
  std::string problem;  // one line, "file:line: what", when there is no game
};

// The game in `text`, a file named `file` (for the messages).
GameRead ParseGameFile(std::string_view text, const std::string& file);
// The game in the file at `path`.
GameRead ReadGameFile(const std::string& path);
// A built-in game's name, or else the path of a game file.
GameRead FindGame(const std::string& name_or_path);

}  // namespace kelbo
