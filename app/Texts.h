/*
 * Strings the user sees in the main window, its menus, its tool bar and its error boxes, grouped
 * by where they appear.
 */
#pragma once

// The program's own texts used by the application core, exactly as shown.
namespace texts {

constexpr const char* ApplicationTitle = "Quenbor";
constexpr const char* MainCaption = "Quenbor light";

// An ampersand marks the next letter as the Alt mnemonic; the trailing spaces are part of each
// caption.
constexpr const char* BlockMenu = "&Block ";
constexpr const char* ExitMenu = "E&xit ";
constexpr const char* BlockDataMenu = "&Receive data ";
constexpr const char* BlockInformMenu = "&Information ";
constexpr const char* BlockErrorMenu = "&Errors ";
constexpr const char* BlockSetInputMenu = "Re&ceive setup ";
constexpr const char* AdvertMenu = "&About program";

// The tool bar captions carry no mnemonic; their keys are shown by separate labels.
constexpr const char* BlockDataButton = "Receive";
constexpr const char* ErrorButton = "Errors";
constexpr const char* InformButton = "Information";
constexpr const char* SetinputButton = "Setup";
constexpr const char* AdvertButton = "Program";
constexpr const char* ExitButton = "Exit";

constexpr const char* MainNotice = "Light edition";

constexpr const char* StoreWriteError = "Fails to write down a file `store`";
constexpr const char* StoreWriteErrorCaption = "Data record error";

constexpr const char* UnexpectedErrorCaption = "Quenbor";

} // namespace texts
