#include "jobs/run_choice.h"

#include "dos/this_builds_viewer.h"

namespace jobs {

pc::RunOptions chooseCpu(pc::RunOptions options, CpuChoice choice, std::span<const uint8_t> file) {
    bool ours = dos::carriesThisBuildsViewer(file);
    options.cpu = choice == CpuChoice::Native || (choice == CpuChoice::Auto && ours) ? pc::Cpu::Native : pc::Cpu::X86;
    if (ours) options.displayTypeAt = static_cast<uint16_t>(dos::thisBuildsDisplayTypeOffset());
    return options;
}

}  // namespace jobs
