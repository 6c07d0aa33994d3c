/*
 * Writes a plan's lists and then its script, and opens the script only after all those writes have
 * succeeded.
 */
#include "RunExecutor.h"

#include "RunFolder.h"
#include "TextFile.h"

namespace orvalen {

void WritePlan(const MergePlan& plan, std::span<const PlanItem> items, ListPathForm listPaths) {
    ConcatList bytes(listPaths);
    for (const PlannedList& list : plan.lists) {
        EncodeList(items, list, bytes);
        SaveFileBytes(list.path, bytes.Bytes());
    }
    SaveFileBytes(plan.script.path, plan.script.bytes);
}

OrStopped<Finished> CarryOut(const MergePlan& plan, std::span<const PlanItem> items, NewRunFolder& runFolder,
                             const OpenScript& openScript, std::stop_token stop) {
    WritePlan(plan, items);
    if (stop.stop_requested()) return Stopped{};
    // Must come before the call: if openScript throws, an unkept folder would be deleted with the
    // script in it.
    runFolder.Keep();
    openScript(plan.script.path);
    return Finished{};
}

} // namespace orvalen
