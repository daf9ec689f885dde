// Entry point: wires the real terminal, clock, sleeper, random source and
// signals.

#include <signal.h>

#include <cstdlib>
#include <iostream>

#include "game/qe6game.h"

int main() {
  // Past a file-size limit a write fails like any other, and the save
  // undoes itself, instead of the program dying between two writes.
  signal(SIGXFSZ, SIG_IGN);
  qe6::SystemClock clock;
  qe6::SystemSleeper sleeper;
  qe6game::SystemRandom random;
  qe6game::SystemSignals signals;
  qe6game::World world;
  world.in = &std::cin;
  world.out = &std::cout;
  world.err = &std::cerr;
  world.clock = &clock;
  world.sleeper = &sleeper;
  world.random = &random;
  world.signals = &signals;
  if (const char* home = std::getenv("HOME")) world.home = home;
  qe6game::Program program(world);
  const int status = program.Run();
  std::cout.flush();
  return status;
}
