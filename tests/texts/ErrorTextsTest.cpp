// Every kind of error worded once, with the system's text when it carries
// a code.
#include "ErrorTexts.h"

#include "SystemCodeText.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace orvalen {
namespace {

// Checks the wording by comparing whole messages. The first test builds an AppError by hand for
// each row and expects ErrorText to give the exact text, with the words for code 13 taken from
// SystemCodeText at run time because they differ between hosts. The second raises exceptions and
// reads them back through CurrentExceptionText, which takes no argument and so works on the
// exception being handled. The last checks what(), which gives the code as a number.
TEST(ErrorTexts, EachKindHasItsMessageWithTheSubjectAndTheSystemsText) {
    const std::u16string denied = SystemCodeText(13);
    // With an empty text the rows that end in the system's words would no longer show whether
    // ErrorText adds them, so the test stops here.
    ASSERT_FALSE(denied.empty());
    // A code does not have to show in the message: WriteFailed carries 13 and still reads only
    // "Stream write error", while SystemRefused is the system's text alone. CallFailed adds "for"
    // and the subject only when there is one.
    const struct {
        AppError error;
        std::u16string text;
    } cases[] = {
        {AppError(ErrorKind::OutOfResources, {}), u"Out of system resources"},
        {AppError(ErrorKind::NoTemp, {}), u"The TEMP environment variable is not set."},
        {AppError(ErrorKind::FfmpegMissing, u"C:\\Tools"),
         u"ffmpeg.exe was not found in \"C:\\Tools\". Copy ffmpeg.exe into that folder, or start Orvalen from the "
         u"folder that holds it."},
        {AppError(ErrorKind::TargetMissing, u"D:\\Videos"), u"The target folder \"D:\\Videos\" does not exist."},
        {AppError(ErrorKind::InvalidDate, u"2019/02/30 08:39:00"),
         u"'2019/02/30 08:39:00' is not a valid date and time"},
        {AppError(ErrorKind::InvalidInteger, u"+x"), u"'+x' is not a valid integer value"},
        {AppError(ErrorKind::CannotCreateFile, u"C:\\Temp\\qv_a.txt", u"CreateFileW", 13),
         u"Cannot create file \"C:\\Temp\\qv_a.txt\". " + denied},
        // A folder that could not be held: no call failed with a code.
        {AppError(ErrorKind::CannotCreateFile, u"C:\\Temp\\Orvalen_20190718_173900"),
         u"Cannot create file \"C:\\Temp\\Orvalen_20190718_173900\"."},
        {AppError(ErrorKind::WriteFailed, u"C:\\Temp\\qv_a.txt", u"WriteFile", 13), u"Stream write error"},
        {AppError(ErrorKind::CannotStart, u"C:\\Temp\\qv_veyo_int.bat", u"ShellExecuteW", 13),
         u"Cannot start \"C:\\Temp\\qv_veyo_int.bat\". " + denied},
        {AppError(ErrorKind::ClipChanged, u"E:\\Porch\\2019Y07M18D08H\\41M00S.mp4"),
         u"The clip \"E:\\Porch\\2019Y07M18D08H\\41M00S.mp4\" changed or could not be read again after Run "
         u"checked it, so it cannot be rebuilt. Press Run again."},
        {AppError(ErrorKind::CallFailed, {}, u"RegisterClassExW", 13), u"RegisterClassExW failed: " + denied},
        {AppError(ErrorKind::CallFailed, u"the Button control 7", u"CreateWindowExW", 13),
         u"CreateWindowExW for the Button control 7 failed: " + denied},
        {AppError(ErrorKind::SystemRefused, {}, u"GetCurrentDirectoryW", 13), denied},
        {AppError(ErrorKind::NoListItem, u"12"), u"List index out of bounds (12)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(ErrorText(c.error)), ToUtf8(c.text)) << c.error.what();
}

// A front end's last catch says what any exception was, also one that no
// code below it meant to raise.
TEST(ErrorTexts, EveryExceptionIsSaid) {
    // The text is asked for inside the catch block, while the exception is still current. Both
    // returns must have the same type, hence the explicit std::string below.
    const auto said = [](const std::function<void()>& raise) {
        try {
            raise();
        } catch (...) {
            return ToUtf8(CurrentExceptionText());
        }
        // Reached only when raise() returns normally; the words match no expected text, so the
        // check fails.
        return std::string("nothing raised");
    };
    EXPECT_EQ(said([] { throw AppError(ErrorKind::TargetMissing, u"D:\\Videos"); }),
              "The target folder \"D:\\Videos\" does not exist.");
    EXPECT_EQ(said([] { throw std::out_of_range("a planned list refers to items the plan was not made from"); }),
              "a planned list refers to items the plan was not made from");
    // An int has no what() to quote, so a fixed text stands in.
    EXPECT_EQ(said([] { throw 7; }), "Unknown exception");
}

TEST(ErrorTexts, TheHostsAccountNamesTheCallThePathAndTheCode) {
    // The expected account holds on every host, since it has the number 13 and not the system's
    // words for it.
    const AppError error(ErrorKind::CannotCreateFile, u"/tmp/x", u"open", 13);
    EXPECT_EQ(std::string(error.what()), "cannot create /tmp/x (open failed, code 13)");
}

} // namespace
} // namespace orvalen
