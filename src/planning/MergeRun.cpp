/*
 * Appends the script's fixed name to tmp_dir, supplying the separating backslash itself.
 */
#include "MergeRun.h"

namespace orvalen {

std::u16string MergeScriptPath(const std::u16string& tmp_dir) { return tmp_dir + u"\\qv_veyo_int.bat"; }

void RunMerge(const MergeInputs&, const OpenScript&) {}

} // namespace orvalen
