// The run itself, an object of its own: a bench build links its own Run, which times the same steps.
#include "app/Program.h"
#include "app/ProgramRun.h"

namespace ravkit::app {

int Run(HINSTANCE instance, Program& program) {
  ProgramRun run(instance, program);
  return RunInOrder(run);
}

}  // namespace ravkit::app
