// The Windows program's dialogs come from its resource script (win32/morvex.rc), which the
// resource compiler reads; the Qt program's come from C++ tables (ui/MainDialogTemplate.h,
// ui/AboutDialogTemplate.h). These tests read the script as text and hold every dialog and control
// of it against the tables, and its symbols (win32/RcSymbols.h) against the C++ constants, so that
// the two programs never drift apart.
#include "ui/AboutDialogTemplate.h"
#include "ui/MainDialogTemplate.h"
#include "win32/ProgramResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace morvex::testing {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The #define NAME VALUE lines of the script's header, with numbers in decimal or in brackets.
std::map<std::string, int> ReadSymbols() {
    std::map<std::string, int> symbols;
    const std::string header = ReadFile(MORVEX_SOURCE_DIR "/win32/RcSymbols.h");
    const std::regex define(R"(#define\s+(\w+)\s+\(?(-?\d+)\)?)");
    for (auto match = std::sregex_iterator(header.begin(), header.end(), define);
         match != std::sregex_iterator(); ++match) {
        symbols[(*match)[1]] = std::stoi((*match)[2]);
    }
    return symbols;
}

// One statement of the script split at its commas: quoted texts (with "" for a quote) kept whole,
// everything else trimmed.
std::vector<std::string> SplitFields(const std::string& statement) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t at = 0; at < statement.size(); ++at) {
        const char c = statement[at];
        if (c == '"') {
            if (quoted && at + 1 < statement.size() && statement[at + 1] == '"') {
                fields.back() += "\"\"";
                ++at;
                continue;
            }
            quoted = !quoted;
            fields.back() += c;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (std::string& field : fields) {
        const auto first = field.find_first_not_of(" \t");
        const auto last = field.find_last_not_of(" \t\r");
        field = first == std::string::npos ? "" : field.substr(first, last - first + 1);
    }
    return fields;
}

// A quoted field's text; nothing for a field that is not quoted.
std::optional<std::string> Unquoted(const std::string& field) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') {
        return std::nullopt;
    }
    return std::regex_replace(field.substr(1, field.size() - 2), std::regex("\"\""), "\"");
}

// The names in a style expression ("WS_CHILD | BS_GROUPBOX").
std::set<std::string> StyleNames(const std::string& expression) {
    std::set<std::string> names;
    const std::regex name(R"(\w+)");
    for (auto match = std::sregex_iterator(expression.begin(), expression.end(), name);
         match != std::sregex_iterator(); ++match) {
        names.insert(match->str());
    }
    return names;
}

struct ScriptControl {
    std::string text;
    std::string id;
    std::string windowClass;
    std::set<std::string> styles;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::set<std::string> extendedStyles;
};

struct ScriptDialog {
    int width = 0;
    int height = 0;
    std::set<std::string> styles;
    std::string caption;
    int fontPointSize = 0;
    std::string fontFamily;
    std::vector<ScriptControl> controls;
};

// The DIALOGEX named `name` in the script. Every control is a CONTROL statement.
ScriptDialog ReadDialog(const std::string& script, const std::string& name) {
    ScriptDialog dialog;
    std::istringstream lines(script);
    std::string line;
    bool inDialog = false;
    bool inControls = false;
    const std::regex head("^" + name +
                          R"(\s+DIALOGEX\s+(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+))");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!inDialog) {
            if (std::regex_search(line, match, head)) {
                inDialog = true;
                dialog.width = std::stoi(match[3]);
                dialog.height = std::stoi(match[4]);
            }
            continue;
        }
        const std::string trimmed =
            line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        if (trimmed.rfind("STYLE ", 0) == 0) {
            dialog.styles = StyleNames(trimmed.substr(6));
        } else if (trimmed.rfind("CAPTION ", 0) == 0) {
            dialog.caption = Unquoted(trimmed.substr(8)).value_or("");
        } else if (trimmed.rfind("FONT ", 0) == 0) {
            const std::vector<std::string> fields = SplitFields(trimmed.substr(5));
            dialog.fontPointSize = std::stoi(fields.at(0));
            dialog.fontFamily = Unquoted(fields.at(1)).value_or("");
        } else if (trimmed.rfind("BEGIN", 0) == 0) {
            inControls = true;
        } else if (trimmed.rfind("END", 0) == 0) {
            break;
        } else if (inControls && trimmed.rfind("CONTROL ", 0) == 0) {
            const std::vector<std::string> fields = SplitFields(trimmed.substr(8));
            EXPECT_GE(fields.size(), 8u) << trimmed;
            if (fields.size() < 8) {
                continue;
            }
            ScriptControl control{Unquoted(fields[0]).value_or("?"),
                                  fields[1],
                                  Unquoted(fields[2]).value_or("?"),
                                  StyleNames(fields[3]),
                                  std::stoi(fields[4]),
                                  std::stoi(fields[5]),
                                  std::stoi(fields[6]),
                                  std::stoi(fields[7]),
                                  fields.size() > 8 ? StyleNames(fields[8])
                                                    : std::set<std::string>()};
            dialog.controls.push_back(control);
        } else if (inControls && !trimmed.empty() && trimmed.rfind("//", 0) != 0) {
            ADD_FAILURE() << name << ": a control that is no CONTROL statement: " << trimmed;
        }
    }
    EXPECT_TRUE(inDialog) << "no dialog " << name << " in the script";
    return dialog;
}

// Whether a control of the script is of the kind the table gives, by its class and styles.
bool IsOfKind(const ScriptControl& control, ControlKind kind) {
    const auto has = [&](const char* style) { return control.styles.contains(style); };
    const bool button = control.windowClass == "Button";
    const bool edit = control.windowClass == "Edit";
    const bool stat = control.windowClass == "Static";
    switch (kind) {
    case ControlKind::PushButton:
        return button && (has("BS_PUSHBUTTON") || has("BS_DEFPUSHBUTTON")) && has("WS_TABSTOP");
    case ControlKind::Edit:
        return edit && !has("ES_PASSWORD") && has("WS_TABSTOP");
    case ControlKind::PasswordEdit:
        return edit && has("ES_PASSWORD") && has("WS_TABSTOP");
    case ControlKind::GroupBox:
        return button && has("BS_GROUPBOX");
    case ControlKind::Label:
        return stat && has("SS_LEFT");
    case ControlKind::PlainText:
        return stat && has("SS_LEFT") && has("SS_NOPREFIX");
    case ControlKind::Markup:
        return stat && has("SS_OWNERDRAW") && !has("SS_NOTIFY");
    case ControlKind::StatusLine:
        // The service's words as they stand: an "&" is no mnemonic.
        return stat && has("SS_NOPREFIX") && control.extendedStyles.contains("WS_EX_STATICEDGE");
    case ControlKind::Logo:
        return stat && has("SS_OWNERDRAW") && has("SS_NOTIFY");
    case ControlKind::ProgramIcon:
        return stat && has("SS_ICON");
    }
    return false;
}

class ResourceScript : public ::testing::Test {
protected:
    // A name of RcSymbols.h, or one of the ids windows.h gives the standard buttons.
    int Symbol(const std::string& name) const {
        static const std::map<std::string, int> kWindowsIds = {{"IDOK", 1}, {"IDCANCEL", 2}};
        for (const auto* names : {&m_symbols, &kWindowsIds}) {
            if (const auto found = names->find(name); found != names->end()) {
                return found->second;
            }
        }
        ADD_FAILURE() << name << " is not defined in RcSymbols.h";
        return -2;
    }

    // Each dialog of the script matches its table: caption, font, size, and each control in
    // order (which is the tab order) with its id, kind, text and place.
    void ExpectDialogMatches(const std::string& name, const DialogTemplate& table) const {
        const ScriptDialog dialog = ReadDialog(m_script, name);
        EXPECT_EQ(dialog.caption, table.caption) << name;
        EXPECT_EQ(dialog.fontFamily, table.fontFamily) << name;
        EXPECT_EQ(dialog.fontPointSize, table.fontPointSize) << name;
        EXPECT_EQ(dialog.width, table.width) << name;
        EXPECT_EQ(dialog.height, table.height) << name;
        EXPECT_EQ(!dialog.styles.contains("WS_THICKFRAME"), table.fixedSize) << name;
        EXPECT_TRUE(dialog.styles.contains("DS_SETFONT")) << name;
        ASSERT_EQ(dialog.controls.size(), table.controls.size()) << name;
        for (std::size_t i = 0; i < table.controls.size(); ++i) {
            const ControlTemplate& expected = table.controls[i];
            const ScriptControl& control = dialog.controls[i];
            const std::string where = name + ", control " + std::to_string(i + 1);
            // The tables give 0 to a control the program never addresses.
            const int id = expected.id == 0 ? Symbol("IDC_STATIC") : expected.id;
            EXPECT_EQ(Symbol(control.id), id) << where << ": " << control.id;
            EXPECT_TRUE(IsOfKind(control, expected.kind))
                << where << ": " << control.windowClass << " is not of the table's kind "
                << static_cast<int>(expected.kind);
            EXPECT_EQ(control.text, expected.text) << where;
            EXPECT_EQ(control.x, expected.x) << where;
            EXPECT_EQ(control.y, expected.y) << where;
            EXPECT_EQ(control.width, expected.width) << where;
            EXPECT_EQ(control.height, expected.height) << where;
        }
    }

    std::string m_script = ReadFile(MORVEX_SOURCE_DIR "/win32/morvex.rc");
    std::map<std::string, int> m_symbols = ReadSymbols();
};

TEST_F(ResourceScript, MainWindowIsTheQtProgramsTemplate) {
    EXPECT_EQ(Symbol("IDD_MAIN"), IDD_MAIN);
    ExpectDialogMatches("IDD_MAIN", kMainDialog);
}

TEST_F(ResourceScript, AboutBoxIsTheQtProgramsTemplate) {
    EXPECT_EQ(Symbol("IDD_ABOUTBOX"), IDD_ABOUTBOX);
    ExpectDialogMatches("IDD_ABOUTBOX", kAboutDialog);
}

// The script's names for the resources the program loads are the numbers it loads them by.
TEST_F(ResourceScript, SymbolsAreTheProgramsConstants) {
    const std::pair<const char*, int> constants[] = {
        {"IDS_ABOUTBOX", IDS_ABOUTBOX},
        {"IDB_START", IDB_START},
        {"IDB_STOP", IDB_STOP},
        {"IDR_TRAY_MENU", IDR_TRAY_MENU},
        {"IDI_TRAY", IDI_TRAY},
        {"IDB_LOGO", IDB_LOGO},
        {"IDB_START_2X", IDB_START_2X},
        {"IDB_STOP_2X", IDB_STOP_2X},
        {"IDB_LOGO_2X", IDB_LOGO_2X},
        {"IDR_MAINFRAME", IDR_MAINFRAME},
        {"ID_TRAY_SHOW", ID_TRAY_SHOW},
        {"ID_TRAY_EXIT", ID_TRAY_EXIT},
        {"ID_TRAY_UPDATE_NOW", ID_TRAY_UPDATE_NOW},
    };
    for (const auto& [name, value] : constants) {
        EXPECT_EQ(Symbol(name), value) << name;
    }
}

// The tray menu: "显示窗口", "立即更新", then "退出程序", no separator, under a title that is never
// shown.
TEST_F(ResourceScript, TrayMenuHasItsThreeCommands) {
    const std::regex item(R"xx(MENUITEM\s+"([^"]*)"\s*,\s*(\w+))xx");
    std::vector<std::pair<std::string, std::string>> items;
    for (auto match = std::sregex_iterator(m_script.begin(), m_script.end(), item);
         match != std::sregex_iterator(); ++match) {
        items.emplace_back((*match)[1], (*match)[2]);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"显示窗口", "ID_TRAY_SHOW"},
        {"立即更新", "ID_TRAY_UPDATE_NOW"},
        {"退出程序", "ID_TRAY_EXIT"}};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(m_script.find("MENUITEM SEPARATOR"), std::string::npos);
}

} // namespace
} // namespace morvex::testing
