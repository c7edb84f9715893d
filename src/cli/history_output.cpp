/*
 * Turns recorded runs into one-line summaries, a full text view and a JSON object. All three take
 * a run's state from OutcomeWord, and the caller says whether a run is still going, because a
 * record without an end looks the same either way. The name, kind, time and failure texts pass
 * through Printable on their way out, while units and file lines are written as the record holds
 * them. The text view and the JSON share Failed and DamageOf, so they agree on when a failure or
 * damage is shown and in what words.
 */
#include "cli/history_output.h"

#include <algorithm>

#include "cli/item_list.h"
#include "cli/line_width.h"
#include "db/printable_text.h"

namespace vardeck::cli {
namespace {

// The record must be whole and ended before its outcome is read; any outcome other than the two
// known words is then the failure's own text, which PrintRun and RunRecordJson show. A forgotten
// run can pass this test too: its word stays "forgotten", and the failure text still follows it.
bool Failed(const RunRecord& run) {
    return !run.Damaged() && !run.Interrupted() && run.outcome != "done" && run.outcome != "interrupted";
}

// The record's own damage names the record; a copy's names itself.
std::string DamageOf(const RunRecord& run) {
    // The caller has already named the run, so a leading "run 7: " is cut off: "run 7: bad line"
    // becomes "bad line". The cut relies on a ": " following the "run " prefix.
    return run.damage.starts_with("run ") ? run.damage.substr(run.damage.find(": ") + 2) : "its record " + run.damage;
}

std::string UserAtHost(const RunRecord& run) { return Printable(run.user) + "@" + Printable(run.host); }

std::string UnitsInBrief(const RunRecord& run) {
    std::string text;
    // With seven units the first five are named and " +2 more" follows; with exactly five there is
    // no suffix, and with none the text is empty.
    const std::size_t shown = std::min(run.units.size(), kUnitsOnALine);
    for (std::size_t i = 0; i < shown; ++i) text += (i ? " " : "") + run.units[i];
    if (run.units.size() > shown) text += " +" + std::to_string(run.units.size() - shown) + " more";
    return text;
}

// Fills up to the width and never shortens, so a text longer than its column pushes the rest of
// the line to the right. Width is counted in bytes.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// "29 copied into the backup, 20 deleted, 5 rewritten": what the record counts, in files.
std::string FilesOf(const RunRecord& run) {
    // Every kind other than "delete" is counted by its restored files alone.
    if (run.kind != "delete") return std::to_string(run.restored) + " copied back";
    std::string files = std::to_string(run.copied) + " copied into the backup";
    // For a delete without an end, the deleted and rewritten counts appear only when listsKept is
    // set; otherwise the copied count stands alone.
    if (run.Interrupted() && !run.listsKept) return files;
    return files + ", " + std::to_string(run.deleted) + " deleted, " + std::to_string(run.rewritten) + " rewritten";
}

}  // namespace

// The order of the tests decides the word: damage hides everything else, and a forgotten run stays
// "forgotten" however it ended. `running` matters only to a record without an end. "cut short"
// means no end was recorded, "interrupted" that the recorded end itself says so.
std::string OutcomeWord(const RunRecord& run, bool running) {
    if (run.Damaged()) return "damaged";
    if (run.forgotten) return "forgotten";
    if (run.Interrupted()) return running ? "running" : "cut short";
    if (run.outcome == "interrupted") return "interrupted";
    return Failed(run) ? "failed" : "done";
}

// Needs two passes, as no line can be padded before the widest entry of each column is known. Both
// passes must build a column's text in the same way, or the widths no longer fit.
void PrintRunLines(std::ostream& out, const std::vector<RunRecord>& runs, RunId runningId) {
    std::size_t idWidth = 0, whoWidth = 0, kindWidth = 0, outcomeWidth = 0;
    for (const RunRecord& run : runs) {
        idWidth = std::max(idWidth, std::to_string(run.id).size());
        whoWidth = std::max(whoWidth, UserAtHost(run).size());
        kindWidth = std::max(kindWidth, Printable(run.kind).size());
        outcomeWidth = std::max(outcomeWidth, OutcomeWord(run, run.id == runningId).size());
    }
    for (const RunRecord& run : runs) {
        // Ids are aligned to the right, so 9 above 12 gets one blank in front. The unsigned
        // subtraction cannot wrap, because idWidth is the largest size among these same runs.
        std::string line = std::string(idWidth - std::to_string(run.id).size(), ' ') + std::to_string(run.id) + "  " +
                           Printable(run.started) + "  " + Padded(UserAtHost(run), whoWidth) + "  " +
                           Padded(Printable(run.kind), kindWidth) + "  " +
                           Padded(OutcomeWord(run, run.id == runningId), outcomeWidth) + "  " + UnitsInBrief(run);
        // A run without units would otherwise end in the padding of its outcome column.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

void PrintRun(std::ostream& out, const RunRecord& run, bool running, bool everyFile) {
    out << "Run " << run.id << ": " << Printable(run.kind) << ", " << OutcomeWord(run, running);
    if (Failed(run)) out << ", with: " << Printable(run.outcome);
    if (run.Damaged()) out << ": " << Printable(DamageOf(run));
    out << '\n';
    out << "Started " << Printable(run.started) << " by " << UserAtHost(run);
    if (!run.Interrupted()) out << ", ended " << Printable(run.ended);
    out << '\n';
    // A run still going has no end either, so the advice to undo it is held back until it has
    // really stopped.
    if (run.Interrupted() && !running)
        out << "Its record has no end: the run was stopped before it could finish it (`vardeck-delete-cli restore "
               "--before "
            << run.id << "` undoes what it did).\n";
    if (run.kind == "delete") PrintItems(out, kFixedLineWidth, "Units", run.units);
    // The hint is left out when the names follow anyway or when there are none to show.
    out << "Files: " << FilesOf(run) << (everyFile || run.files.empty() ? "" : " (--files names them)") << '\n';
    if (everyFile)
        for (const std::string& file : run.files) out << "  " << file << '\n';
}

nlohmann::json RunRecordJson(const RunRecord& run, bool running, bool everyFile) {
    const std::string word = OutcomeWord(run, running);
    // Scripts get a single word for both kinds of stopped run; `ended` still tells them apart,
    // being null when the record has no end.
    const std::string outcome = word == "cut short" ? "interrupted" : word;
    nlohmann::json json{{"id", run.id},
                        {"kind", Printable(run.kind)},
                        {"started", Printable(run.started)},
                        {"ended", run.Interrupted() ? nlohmann::json(nullptr) : nlohmann::json(Printable(run.ended))},
                        {"user", Printable(run.user)},
                        {"host", Printable(run.host)},
                        {"units", run.units},  // recorded in printable form
                        {"outcome", outcome},
                        {"failure", Failed(run) ? nlohmann::json(Printable(run.outcome)) : nlohmann::json(nullptr)},
                        {"damage", run.Damaged() ? nlohmann::json(Printable(DamageOf(run))) : nlohmann::json(nullptr)},
                        {"copied", run.copied},
                        {"deleted", run.deleted},
                        {"rewritten", run.rewritten},
                        {"restored", run.restored}};
    if (everyFile) {
        auto files = nlohmann::json::array();
        for (const std::string& file : run.files) {
            // Only the first space separates the change from the name, so a name may contain
            // spaces itself: "deleted a b.dat" gives "deleted" and "a b.dat". A line without a
            // space becomes the change, with an empty name.
            const std::size_t space = file.find(' ');
            files.push_back({{"change", file.substr(0, space)},
                             {"name", space == std::string::npos ? "" : file.substr(space + 1)}});
        }
        json["files"] = files;
    }
    return json;
}

}  // namespace vardeck::cli
