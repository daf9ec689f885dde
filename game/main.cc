// Entry point: wires the real terminal, clock, sleeper and random source.

#include <cstdlib>
#include <iostream>

#include "game/qe6game.h"

int main() {
  qe6::SystemClock clock;
  qe6::SystemSleeper sleeper;
  qe6game::SystemRandom random;
  qe6game::World world;
  world.in = &std::cin;
  world.out = &std::cout;
  world.err = &std::cerr;
  world.clock = &clock;
  world.sleeper = &sleeper;
  world.random = &random;
  if (const char* home = std::getenv("HOME")) world.home = home;
  qe6game::Program program(world);
  const int status = program.Run();
  std::cout.flush();
  return status;
}
