#pragma once
// The program's one window, MainFrm: the inputs of a merge run (the source
// folder and its clips, the camera's offset from GMT, the target folder),
// the two folder pickers, the home-page link and Run.
#include "ClipCheck.h"
#include "UiHandles_win.h"

#include <windows.h>

#include <string>
#include <vector>

namespace orvalen {

class TMainFrm {
public:
    TMainFrm() = default;
    TMainFrm(const TMainFrm&) = delete;
    TMainFrm& operator=(const TMainFrm&) = delete;

    // Builds the window, hidden, and all its controls from the layout, then
    // runs FormCreate. An error in FormCreate is shown, and the window stays.
    void Create();
    void Show();
    HWND Handle() const { return hwnd_; }

    // The window's own keyboard interface, applied before a message is
    // dispatched: Tab order, access keys, Enter on a focused button. True
    // when the message has been handled.
    bool PreTranslateMessage(const MSG& msg);

    // Controls, in the order in which the window holds them: the labels
    // first, then the focusable controls in tab order.
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Timez = nullptr;
    HWND Label3 = nullptr;
    HWND Label4 = nullptr;
    HWND Label5 = nullptr;
    HWND eSourceDirectory = nullptr;
    HWND Button1 = nullptr;
    HWND listSourceFiles = nullptr;
    HWND cbTimezone = nullptr;
    HWND eTargetDirectory = nullptr;
    HWND Button2 = nullptr;
    HWND Button3 = nullptr;

    // The directory that was current when the window was created.
    std::u16string m_CurDir;

    // Event handlers; Sender is the control that raised the event.
    void FormCreate(HWND Sender);
    void Button1Click(HWND Sender);
    void Button2Click(HWND Sender);
    void Button3Click(HWND Sender);
    void Label5Click(HWND Sender);

    // Removes from the clips, and so from listSourceFiles, every item that
    // is not a clip path.
    void ValidateFileStructures();
    // Runs the merge of the listed clips and closes the window.
    void DoConvert();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void Command(int id, int code, HWND control);
    void PressButton(HWND button);
    bool PressAccessKey(wchar_t key);
    void ApplyDpi(UINT dpi);

    // Puts `clips` in place of the collected clips and shows them.
    void ReplaceClips(std::vector<CollectedClip> clips);
    // Checks every clip and keeps each result, condition and format, with
    // its clip.
    void CheckCollectedClips();

    // The collected clips, in list order: listSourceFiles only shows their
    // paths, and Run works on them, never on the list box's items.
    std::vector<CollectedClip> clips_;
    HWND hwnd_ = nullptr;
    UniqueFont font_;
    UniqueFont linkFont_;
    HWND focus_ = nullptr; // the control to give the focus back to on activation
};

// The one instance of TMainFrm, the application's main window.
extern TMainFrm* MainFrm;

// The version text of the running program, such as "1.0.0"; empty when its
// version resource cannot be read.
std::u16string GetAppVersionStr();

} // namespace orvalen
