#include "simulator/slcan/SlcanIdentify.h"

#include <cctype>

#include "base/HexText.h"

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;
using Kind = SlcanProbeAnswer::Kind;

constexpr size_t kMaxBuildText = 40; // of a text not recognised, for the announcement

bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A git hash as `git describe --abbrev=7` writes it: 7 to 40 lower-case hex digits.
bool IsGitHash(std::string_view text) {
    if (text.size() < 7 || text.size() > 40) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) {
            return false;
        }
    }
    return true;
}

// `git describe --abbrev=7 --dirty --always --tags`: "8ca5d39",
// "v1.0-3-g8ca5d39", "8ca5d39-dirty", or a tag on the build's commit ("v1.3.1").
bool IsGitDescribe(std::string_view word) {
    constexpr std::string_view dirty = "-dirty";
    if (word.size() > dirty.size() && word.substr(word.size() - dirty.size()) == dirty) {
        word.remove_suffix(dirty.size());
    }
    if (IsGitHash(word)) {
        return true;
    }
    const size_t g = word.rfind("-g");
    if (g != std::string_view::npos && g > 0 && IsGitHash(word.substr(g + 2))) {
        return true;
    }
    return word.size() >= 2 && word[0] == 'v' && std::isdigit(static_cast<unsigned char>(word[1]));
}

// `git config remote.origin.url`, whole (CANable 1.x) or from "github" on
// (CANable 2.x); empty for a build without a remote.
bool IsGitRemote(std::string_view remote) {
    return remote.empty() || Contains(remote, "github") || Contains(remote, "://") ||
           StartsWith(remote, "git@") || Contains(remote, ".git");
}

// The stock CANable firmwares' V: "<describe> <remote>".
bool IdentifyStockCanable(std::string_view text, SlcanIdentification& out) {
    const size_t space = text.find(' ');
    if (space == std::string_view::npos || Contains(text, "\t")) {
        return false;
    }
    const std::string_view describe = text.substr(0, space);
    const std::string_view remote = text.substr(space + 1);
    if (!IsGitDescribe(describe) || !IsGitRemote(remote)) {
        return false;
    }
    out.build = std::string(describe);
    if (Contains(remote, "canable2-fw") || StartsWith(remote, "github")) {
        out.candidates = {Id::Canable2}; // 2.x keeps its remote from "github" on
    } else if (Contains(remote, "canable-fw") || Contains(remote, "github")) {
        out.candidates = {Id::Canable1}; // 1.x keeps it whole: "https://github...", "git@github..."
    } else {
        out.candidates = {Id::Canable1, Id::Canable2};
    }
    return true;
}

// Elmue's "+Board: ...\tSlcan: 105\t...": CR/BEL answers from Slcan 105 on.
void IdentifyCanable25(std::string_view text, SlcanIdentification& out) {
    const size_t field = text.find("Slcan:");
    if (field == std::string_view::npos) {
        out.candidates = {Id::Canable25, Id::Canable25Early};
        return;
    }
    size_t i = field + 6;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    size_t end = i;
    while (end < text.size() && end - i < 6 &&
           std::isdigit(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    if (end == i) {
        out.candidates = {Id::Canable25, Id::Canable25Early};
        return;
    }
    const std::string number(text.substr(i, end - i));
    out.build = "Slcan " + number;
    out.candidates = {std::stoul(number) >= 105 ? Id::Canable25 : Id::Canable25Early};
}

// What V's answer shows of a text not recognised: its head, TABs as spaces,
// other bytes that are not text as '?'.
std::string Shown(std::string_view text) {
    std::string shown;
    for (char c : text.substr(0, kMaxBuildText)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += c == '\t' ? ' ' : (byte < 0x20 || byte >= 0x7F ? '?' : c);
    }
    if (text.size() > kMaxBuildText) {
        shown += "...";
    }
    return shown;
}

// One of two candidates told by a probe's answer: `first` when it answered
// exactly `firstAnswer`, `second` when it answered otherwise, both when it
// answered nothing (a lost command is no proof) or was not asked.
SlcanFamilySet ToldBy(const SlcanProbeAnswer& probe, std::string_view firstAnswer, Id first,
                      Id second) {
    if (probe.Is(firstAnswer)) {
        return {first};
    }
    if (probe.kind == Kind::Line || probe.kind == Kind::Refused) {
        return {second};
    }
    return {first, second};
}

} // namespace

SlcanFamilySet SlcanIdentification::Rules() const {
    return candidates.Empty() ? SlcanFamilySet{Id::Lawicel} : candidates;
}

SlcanListenOnly SlcanIdentification::ListenOnly() const {
    return Recognised() ? CommonListenOnly(candidates) : SlcanListenOnly::Impossible;
}

SlcanIdentification IdentifySlcanFamily(const SlcanProbeAnswers& answers) {
    SlcanIdentification out;
    if (answers.version.kind != Kind::Line) {
        return out;
    }
    const std::string_view text = answers.version.line;
    const std::string_view details = answers.details.line;
    if (StartsWith(text, "+Board:")) {
        IdentifyCanable25(text, out);
    } else if (StartsWith(text, "VL2K") && text.size() > 4 &&
               std::isdigit(static_cast<unsigned char>(text[4]))) {
        out.build = std::string(text.substr(0, text.find(' ')));
        if (answers.details.kind == Kind::Line && Contains(details, "canable2kai")) {
            out.candidates = {Id::Canable2Kai};
        } else if (out.build == "VL2K0" && !Contains(details, "canable2-fw")) {
            out.candidates = {Id::CanableVl2k, Id::Canable2Kai}; // both number a build VL2K0
        } else {
            out.candidates = {Id::CanableVl2k};
        }
    } else if (StartsWith(text, "WeAct Studio V")) {
        const std::string_view version = text.substr(13);
        out.build = std::string(version.substr(0, version.find('_')));
        out.candidates = {Id::WeActUsb2CanFd};
    } else if (text == "V0100") {
        out.build = "V0100";
        if (answers.details.kind == Kind::Line && StartsWith(details, "v01")) {
            out.build += " " + std::string(details);
        }
        out.candidates = {Id::Usbtin};
    } else if (text == "V1013") { // LAWICEL's manual's example, and latonita's sketch's constant
        out.build = "V1013";
        out.candidates = ToldBy(answers.details, "V1013", Id::ArduinoCanbusMonitor, Id::Lawicel);
    } else if (text == "V1010") {
        out.build = "V1010";
        out.candidates = ToldBy(answers.details, "v0107", Id::ArduinoCanHacker, Id::Lawicel);
    } else if (text == "V1234") {
        out.build = "V1234";
        out.candidates = ToldBy(answers.serial, "N1234", Id::ArduinoSlcanuino, Id::Lawicel);
    } else if (IdentifyStockCanable(text, out)) {
        // out filled
    } else if (text.size() == 5 && text[0] == 'V' && HexWordValue(text.substr(1), 4)) {
        out.build = std::string(text); // LAWICEL's form: hardware and software version
        out.candidates = {Id::Lawicel};
    } else {
        out.build = Shown(text);
    }
    return out;
}

std::optional<char> NextSlcanProbe(const SlcanProbeAnswers& answers) {
    if (answers.version.kind != Kind::Line) {
        return std::nullopt;
    }
    const std::string_view text = answers.version.line;
    const bool detailsAsked = answers.details.kind != Kind::NotAsked;
    if (!detailsAsked &&
        (text == "V1013" || text == "V1010" || text == "V0100" || StartsWith(text, "VL2K0"))) {
        return 'v';
    }
    if (text == "V1234" && answers.serial.kind == Kind::NotAsked) {
        return 'N';
    }
    return std::nullopt;
}

} // namespace zarnsim::slcan
