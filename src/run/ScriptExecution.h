#pragma once
// The window's way to carry out a prepared Run: the lists and the script
// into the run folder, then the script handed to the shell (CarryOut).
#include "PreparedRun.h"
#include "RunExecutor.h"

#include <stop_token>
#include <utility>

namespace orvalen {

class ScriptExecution : public RunExecution {
public:
    explicit ScriptExecution(OpenScript openScript) : openScript_(std::move(openScript)) {}

    bool NeedsFolder(const PreparedRun&) const override { return true; }

    OrStopped<Finished> Execute(const PreparedRun& run, const MergePlan& merge, NewRunFolder* folder,
                                std::stop_token stop) override {
        return CarryOut(merge, run.Items(), *folder, openScript_, std::move(stop));
    }

private:
    OpenScript openScript_;
};

} // namespace orvalen
