// The main window's logic: the record it owns from its creation to its
// close, the dialogs its menu opens, its status panels.
#include "../support/Cp1250Bytes.h"
#include "../support/ScopedVariable.h"
#include "../support/SettingsFile.h"
#include "../support/Unprivileged.h"
#include "FormFixture.h"
#include "Hlavni.h"
#include "HledatModuly.h"
#include "NastavAdr.h"
#include "ObnovitKonfiguraci.h"
#include "Pripojeni.h"
#include "RecordingDialogs.h"
#include "ScriptedAsk.h"
#include "SitoveParam.h"
#include "Texts.h"
#include "kx4860/ResultCodes.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using forms::Dialog;
using forms::TForm1;
using Strings = std::vector<std::string>;

// The four texts come back in a fixed order, so a test compares the whole row at once, or takes
// the address panel as element 1.
Strings panels(const TForm1 &form)
{
    Strings texts;
    for (const char *panel : {"Panel0", "Panel1", "Panel2", "Panel3"})
        texts.push_back(form.state(panel).text);
    return texts;
}

// The settings file belongs to the fixture, so it is there before a test makes its form and
// outlasts every form local to the test body.
class MainForm : public ::testing::Test {
protected:
    SettingsFile file;
};

TEST_F(MainForm, ThePanelsKeepTheirStartTextsUntilAConnectionIsOpen)
{
    // Written before the form exists, because the form loads its record when it is created.
    // Address 7 differs from the 0 that a form started without a file saves, so finding 7 proves
    // that the file was read.
    file.write(cp("[Připojení]\r\nRozhraní=COMx\r\nAdresa=7\r\nRychlost=19200\r\n"));
    TForm1 form;
    RecordingView view(form);
    RecordingDialogs dialogs;
    form.attachDialogs(&dialogs);
    ASSERT_NE(form.data(), nullptr);
    EXPECT_EQ(form.data()->moduleAddress, 7) << "loaded at the start";
    EXPECT_EQ(panels(form), (Strings{" Modul", " Adresa", " Rychlost", ""}));

    // An identification alone must not reach the panels: the connected flag stays false through
    // these three dialogs, and the start texts stay.
    dialogs.inDialog = [](kx::TData &data) { data.identification = "KX-4860  v.1.00"; };
    for (const char *item : {"AdresaRychlost1", "NastavAIN1", "Pipojen1"})
        form.chosen(item);
    EXPECT_EQ(panels(form), (Strings{" Modul", " Adresa", " Rychlost", ""})) << "no connection is open";

    // 4000000000 is above 2147483647, the largest signed 32-bit value; printed as signed it would
    // read -294967296.
    dialogs.inDialog = [](kx::TData &data) {
        data.baudRate = 4000000000u; // shown unsigned
        // A failed ASSERT leaves just this lambda, not the test. The connected flag then stays
        // false, and the panel check after the command fails as well.
        ASSERT_EQ(kx::DriverInit(data.interfaceType, data.driverHandle, data.initBlock), 0);
        data.connected = true;
    };
    form.chosen("Pipojen1");
    // The texts come from three places: the identification set by the earlier dialog and kept in
    // the record, address 7 from the file, and the rate from this last dialog.
    EXPECT_EQ(panels(form), (Strings{" Modul  KX-4860  v.1.00", " Adresa  7", " Rychlost  4000000000Bd", ""}));
    EXPECT_EQ(dialogs.shown,
              (std::vector<Dialog>{Dialog::AddressAndBaud, Dialog::Network, Dialog::Connection, Dialog::Connection}));
    // The command asks the view to close and does not itself run closing(). As the events were not
    // cleared before, this also shows that nothing else was logged since the view was made.
    form.chosen("Konec2");
    EXPECT_EQ(view.events, Strings{"close"});
}

// The record is the main window's; the dialogs run on it as the renderers
// run them, against the stand-ins, whose module answers at address 1.
class MainFormWithDialogs : public MainForm {
protected:
    void SetUp() override
    {
        form.attachDialogs(&dialogs);
        ASSERT_NE(form.data(), nullptr);
    }
    // The form closes first, while the driver it opened is still bound. The binding is not part of
    // the form and would otherwise carry over into the next test.
    void TearDown() override
    {
        form.closing();
        KxHandle none = 0;
        kx::DriverInit(6, none, kx::InitBlock{}); // leaves nothing bound
    }
    // The software module of a stand-in the binding holds.
    static sim::Module &moduleOf(const char *stem)
    {
        // RTLD_NOLOAD gives a handle only if the library is already loaded, so this is the very
        // copy the binding uses, not a fresh one. A connection must therefore have been made
        // before the call.
        void *handle = dlopen(fakePath(stem).c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << stem << " is not loaded";
        auto fn = reinterpret_cast<FakeModuleFn>(dlsym(handle, "Fake_Module"));
        // This gives back just the reference taken by dlopen above. The binding's own reference
        // keeps the library mapped, so the function can still be called and the module it returns
        // stays valid.
        dlclose(handle);
        return *fn();
    }
    // Connection dialog: the interface, its host for a LAN type, address 1.
    void connect(int type, const char *host = "")
    {
        // The lambda refers to this call's parameters and stays stored in dialogs after the
        // return. It must be replaced before another dialog is opened, as connect and
        // searchAndTake both do before they choose their command.
        dialogs.inDialog = [&](kx::TData &data) {
            forms::TForm2 dialog(&data);
            RecordingView view(dialog);
            dialog.opened();
            dialog.selected("ComboBox2", type);
            if (*host)
                dialog.edited("Edit2", host);
            dialog.edited("Edit1", "1");
            // Button1 runs the initialisation to its end. The main window's panels are read next,
            // before Button2, so duringDialog holds what they showed while the dialog was still
            // open.
            dialog.pressed("Button1");
            duringDialog = panels(form);
            dialog.pressed("Button2");
        };
        form.chosen("Pipojen1");
    }
    // "Hledat moduly": one search, the first find taken.
    void searchAndTake(const char *hosts)
    {
        // As in connect, the lambda refers to a parameter and is good just for the command chosen
        // below.
        dialogs.inDialog = [&](kx::TData &data) {
            forms::THledatModuly dialog(&data);
            RecordingView view(dialog);
            dialog.opened();
            // With a host the search goes over the interface at index 1. With an empty string the
            // interface is left as the dialog opened with it, and the 7 typed in Edit2 is enough
            // to find a module moved to address 5.
            if (*hosts) {
                dialog.selected("ComboBox1", 1);
                dialog.edited("Edit3", hosts);
            } else {
                dialog.edited("Edit2", "7");
            }
            dialog.pressed("Button1");
            // The order matters: the search has to fill the list before row 0 can be selected, and
            // the row has to be selected before Button3 takes it.
            dialog.selected("ListView1", 0);
            dialog.pressed("Button3");
            dialog.pressed("Button4");
        };
        form.chosen("HledatModuly1");
    }

    // The view is built on the form, so the form is declared before it. The base class's settings
    // file is older than both, which settles what the form loads.
    TForm1 form;
    RecordingView view{form};
    RecordingDialogs dialogs;
    Strings duringDialog;
};

// These are the same texts as before the first connection: losing a connection leaves no trace of
// the old module.
const Strings kCleared{" Modul", " Adresa", " Rychlost", ""};

TEST_F(MainFormWithDialogs, AnInitialisationIsShownAtOnceAndAFailedOneClearsThePanels)
{
    connect(kx::kComPort);
    const Strings connected{" Modul  KX-4860  v.2.01", " Adresa  1", " Rychlost  9600Bd", ""};
    EXPECT_EQ(duringDialog, connected) << "when the dialog's sequence ends, not when it closes";
    EXPECT_EQ(panels(form), connected);
    {
        HeldFake held("QCOM860");
        // Set after one good connection and before the second attempt, so the failure meets a
        // record that is still marked connected and panels that are filled.
        held.state()->initResult = kx4860::kWrongInitParameters;
        connect(kx::kComPort);
    }
    EXPECT_FALSE(form.data()->connected);
    EXPECT_EQ(duringDialog, kCleared) << "the old module is no more";
    EXPECT_EQ(panels(form), kCleared);
}

TEST_F(MainFormWithDialogs, AModuleTakenOnTheSameConnectionIsShownThere)
{
    connect(kx::kComPort);
    sim::Module &module = moduleOf("QCOM860");
    module.setAddress(5);
    // The module lives in the loaded library, not in the test, so its address would stay 5 for
    // whoever uses it next. The destructor puts back 1 even when an assertion ends the test early,
    // and it runs before TearDown drops the binding.
    struct Back {
        sim::Module &module;
        ~Back() { module.setAddress(1); }
    } back{module};
    searchAndTake("");
    // Taking the module changes the address in the record from 1 to 5 and leaves the connection
    // open, so the panels follow without a new initialisation.
    EXPECT_TRUE(form.data()->connected) << "the same line";
    EXPECT_EQ(form.data()->moduleAddress, 5);
    EXPECT_EQ(panels(form), (Strings{" Modul  KX-4860  v.2.01", " Adresa  5", " Rychlost  9600Bd", ""}));
}

TEST_F(MainFormWithDialogs, AModuleTakenFromAnotherHostEndsTheConnectionAndClearsThePanels)
{
    connect(kx::kLanConverter, "127.0.0.1");
    // Makes sure the panels are filled first; otherwise finding them cleared below would prove
    // nothing.
    ASSERT_EQ(panels(form)[1], " Adresa  1");
    searchAndTake("127.0.0.2");
    EXPECT_FALSE(form.data()->connected);
    EXPECT_EQ(form.data()->converter.ip, "127.0.0.2");
    EXPECT_EQ(panels(form), kCleared);
    connect(kx::kLanConverter, "127.0.0.2");
    EXPECT_EQ(panels(form)[1], " Adresa  1") << "until the next initialisation";
}

// Holds the settings file as it was at the moment the driver was closed, and how often that
// happened. The snapshot is what proves the order of saving and closing.
struct DoneWitness {
    std::string fileAtDone;
    int calls = 0;
};

void recordDone(void *context)
{
    auto *witness = static_cast<DoneWitness *>(context);
    witness->fileAtDone = SettingsFile::read();
    ++witness->calls;
}

TEST_F(MainForm, ClosingSavesTheSettingsFirstThenClosesTheConnection)
{
    for (const bool connected : {true, false}) {
        SettingsFile::clear();
        // Declared before the form, so it outlives the form and the callback has a valid context
        // throughout.
        DoneWitness witness;
        TForm1 form;
        // This reference is good until closing() frees the record; nothing below that call may use
        // it.
        kx::TData &data = *form.data();
        // The block is local and is never copied into the record. The port number 1 expected in
        // the saved file is therefore the record's own, not the one set here.
        kx::InitBlock block{};
        block[0] = 1;
        KxHandle handle = 0;
        ASSERT_EQ(kx::DriverInit(0, handle, block), 0);
        data.driverHandle = handle;
        data.connected = connected;
        FakeState *state = fakeState("QCOM860");
        state->onDone = recordDone;
        state->onDoneContext = &witness;

        EXPECT_TRUE(form.closing());
        EXPECT_EQ(form.data(), nullptr) << "the record is freed";
        EXPECT_FALSE(form.saveError());
        EXPECT_EQ(witness.calls, connected ? 1 : 0) << "no _Done without the connected flag";
        if (connected) {
            EXPECT_EQ(witness.fileAtDone, cp("[Připojení]\r\nRozhraní=COMx\r\nAdresa=0\r\nRychlost=9600\r\n"
                                             "[COMx]\r\nČíslo portu=1\r\n"))
                << "saved before _Done";
        } else {
            // Without the flag closing() left the driver open, so the test closes it with the
            // handle it kept.
            EXPECT_EQ(kx::DriverDone(0, handle), 0);
        }
        // The record is already gone at this second call, which still has to return true.
        EXPECT_TRUE(form.closing()) << "closed once, and closing again is no fault";
    }
}

TEST_F(MainForm, ASettingsFileThatCannotBeWrittenIsSaidAndTheCloseGoesOn)
{
    // A directory in the file's place makes the write fail for any user, root included, whom file
    // permissions would not stop.
    ASSERT_TRUE(std::filesystem::create_directory(file.path()));
    TForm1 form;
    EXPECT_TRUE(form.closing());
    ASSERT_TRUE(form.saveError());
    EXPECT_EQ(*form.saveError(), "Unable to write to " + file.path().string());
    EXPECT_EQ(form.data(), nullptr);
}

// A settings file its owner made read-only is neither replaced nor written
// into: the program says it cannot write it, as for any such file, and the
// file and its mode stay.
TEST_F(MainForm, AReadOnlySettingsFileIsLeftAsItIs)
{
    namespace fs = std::filesystem;
    const std::string kept = cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=7\r\nRychlost=19200\r\n");
    file.write(kept);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // Root can open a file for writing in spite of this mode. When the tests run as root, the
    // refusal has to come from the program heeding the mode, not from a failed open.
    fs::permissions(file.path(), readOnly);
    TForm1 form;
    // With 9 in place of 7 a save that went through would change the bytes; an unchanged record
    // might be rewritten unnoticed.
    form.data()->moduleAddress = 9; // a change to save
    EXPECT_TRUE(form.closing());
    ASSERT_TRUE(form.saveError());
    EXPECT_EQ(*form.saveError(), "Unable to write to " + file.path().string());
    EXPECT_EQ(file.read(), kept);
    EXPECT_EQ(fs::status(file.path()).permissions(), readOnly);
    // Looks through the folder for a temporary file, which a save given up halfway could leave
    // beside the untouched original.
    for (const fs::directory_entry &entry : fs::directory_iterator(file.path().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
}

namespace fs = std::filesystem;

// The program's folder closed to the user (it runs as nobody; the folder is
// root's): the close that makes the user's own file says where that is, and
// no later close says it again. A user free to write beside the program, or
// a save that fails, says nothing of the kind.
std::string contents(std::FILE *stream)
{
    // The stream was last written to, and C requires a flush or a repositioning before it is read.
    // The caller still owns the stream and closes it.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    // An int keeps EOF apart from every byte value; in a signed char the byte 0xFF would look like
    // the end.
    for (int c; (c = std::fgetc(stream)) != EOF;)
        text += char(c);
    return text;
}

class SettingsNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(geteuid(), 0u) << "these tests switch to nobody and need root";
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char pattern[] = "/tmp/kx-notice-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // The folder is made by root, so it is handed to nobody, who could not create .config in
        // it otherwise.
        ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
        homeVariable.emplace("HOME", home.string());
        // With this variable unset the settings folder falls back to .config under HOME, which now
        // lies inside the temporary folder.
        configVariable.emplace("XDG_CONFIG_HOME", std::nullopt);
    }
    void TearDown() override
    {
        // The error code keeps a failed removal from throwing. If SetUp stopped before home was
        // set, the path is empty and nothing is removed.
        std::error_code error;
        fs::remove_all(home, error);
    }

    struct Closed {
        std::optional<std::string> notice, error;
        Strings told;         // through the Ask
        std::string reported; // on the stream for a run with no one there
    };
    // One run of the program: created, closed as the user closes it.
    static Closed run(bool asNobody, bool unattended = false)
    {
        // Declared first and so destroyed last: the form is created, closed and destroyed as
        // nobody, and the former user returns when the function ends.
        std::optional<Unprivileged> user;
        if (asNobody)
            user.emplace();
        ScriptedAsk ask;
        std::FILE *report = std::tmpfile();
        EXPECT_NE(report, nullptr);
        Closed closed;
        {
            TForm1 form;
            form.attachAsk(&ask);
            if (unattended && report)
                form.reportUnattended(report);
            EXPECT_TRUE(form.closing());
            closed.notice = form.saveNotice();
            closed.error = form.saveError();
        }
        // Read after the form is gone, so anything said during its destruction would be counted
        // too.
        closed.told = ask.asked;
        if (report) {
            closed.reported = contents(report);
            std::fclose(report);
        }
        return closed;
    }

    fs::path home;
    SettingsFile clean; // none beside the program before or after
    std::optional<ScopedVariable> homeVariable, configVariable;
};

TEST_F(SettingsNotice, TheFirstCloseSaysWhereTheSettingsWent)
{
    const fs::path userFile = home / ".config" / "W_KX4860" / "W_kx4860.ini";
    const std::string notice = forms::text::settingsElsewhere(userFile.string());
    // Told as information through the Ask, or in one line on the stream
    // when no one may be there to read it.
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "asked");
        // Removes what the previous round saved, so that each round begins with a true first
        // close.
        fs::remove_all(home / ".config");
        const Closed first = run(true, unattended);
        EXPECT_FALSE(first.error);
        ASSERT_TRUE(fs::is_regular_file(userFile));
        EXPECT_EQ(first.notice, notice);
        EXPECT_NE(notice.find(userFile.string()), std::string::npos);
        EXPECT_FALSE(fs::exists(SettingsFile::path()));
        // The recorded text begins with "i " for information; a failed save is recorded with "! "
        // instead. In the unattended round the Ask is attached as well, yet must stay unused.
        EXPECT_EQ(first.told, unattended ? Strings{} : Strings{"i " + notice});
        EXPECT_EQ(first.reported, unattended ? "W_KX4860: " + notice + "\n" : "");

        // The user's file now exists, so this close creates nothing new and has nothing to
        // announce.
        const Closed second = run(true, unattended);
        EXPECT_FALSE(second.error);
        EXPECT_FALSE(second.notice) << "said once";
        EXPECT_EQ(second.told, Strings{});
        EXPECT_EQ(second.reported, "");
    }
}

TEST_F(SettingsNotice, NothingToSayBesideTheProgramOrWhenTheSaveFails)
{
    const Closed root = run(false);
    EXPECT_FALSE(root.notice);
    EXPECT_FALSE(root.error);
    EXPECT_TRUE(fs::is_regular_file(SettingsFile::path())) << "root may write beside the program";
    // Removes root's file from beside the program, so the next run does not start from it.
    SettingsFile::clear();

    const fs::path closed = home / "closed";
    ASSERT_TRUE(fs::create_directory(closed));
    // The folder stays root's, and others may enter and list it but not write. Nobody therefore
    // cannot create the settings there, and the save fails.
    fs::permissions(closed,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    ScopedVariable config("XDG_CONFIG_HOME", closed.string());
    const Closed failed = run(true);
    EXPECT_TRUE(failed.error);
    EXPECT_FALSE(failed.notice);
    EXPECT_TRUE(fs::is_empty(closed));
}

// The dialogs as both renderers show them: made by the form layer for the
// command, on the main window's record, opened; the test acts in each.
class MadeDialogs : public forms::Dialogs {
public:
    // The Ask is held by reference and passed to each dialog made, so it must outlive this object.
    explicit MadeDialogs(forms::Ask &ask)
        : ask_(ask)
    {
    }
    void run(Dialog dialog, kx::TData &data) override
    {
        const std::unique_ptr<forms::Form> made = forms::makeDialog(dialog, data, ask_);
        RecordingView view(*made);
        made->opened();
        // The dialog is destroyed when run returns, but the pointer is kept. That works because it
        // names one of the lasting window descriptions, which the test compares by address.
        shown.push_back(&made->description());
        if (inDialog)
            inDialog(*made);
    }
    std::vector<const forms::Description *> shown;
    std::function<void(forms::Form &)> inDialog;

private:
    forms::Ask &ask_;
};

TEST_F(MainForm, EachCommandOpensItsOwnWindowOnTheMainWindowsRecord)
{
    struct Case {
        const char *item;
        const forms::Description &window;
    };
    const Case cases[] = {
        {"Pipojen1", forms::kConnectionDialog},         {"AdresaRychlost1", forms::kAddressDialog},
        {"NastavAIN1", forms::kNetworkDialog},          {"HledatModuly1", forms::kFindModulesDialog},
        {"ObnovitKonfiguraci1", forms::kRestoreDialog},
    };
    TForm1 form;
    ScriptedAsk ask;
    MadeDialogs dialogs(ask);
    form.attachDialogs(&dialogs);
    form.attachAsk(&ask);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // Without this the list would grow from command to command; cleared, it must hold exactly
        // the one window.
        dialogs.shown.clear();
        form.chosen(c.item);
        EXPECT_EQ(dialogs.shown, std::vector<const forms::Description *>{&c.window});
    }
    // The connection dialog shows the record's address, as the main window
    // holds it now; the restore asks through the main window's Ask.
    form.data()->moduleAddress = 42;
    std::string shownAddress;
    dialogs.inDialog = [&](forms::Form &made) { shownAddress = made.state("Edit1").text; };
    form.chosen("Pipojen1");
    EXPECT_EQ(shownAddress, "42");
    KxHandle handle = 0;
    // Opens the driver directly and enters it in the record by hand, so the restore dialog finds a
    // connected record without the connection dialog having been used.
    ASSERT_EQ(kx::DriverInit(kx::kUsbConverter, handle, form.data()->initBlock), 0);
    form.data()->interfaceType = kx::kUsbConverter;
    form.data()->driverHandle = handle;
    form.data()->connected = true;
    dialogs.inDialog = [](forms::Form &made) { made.pressed("Button1"); }; // Otevřít zálohu
    form.chosen("ObnovitKonfiguraci1");
    ASSERT_EQ(ask.asked.size(), 1u);
    // rfind with position 0 tests the beginning alone: the request must be one to open a file,
    // whatever text follows.
    EXPECT_EQ(ask.asked[0].rfind("open ", 0), 0u) << ask.asked[0];
}

// A settings file that cannot be written is said once, after the connection
// is closed, through the Ask; when no one may be there to answer, in one
// line on the stream the renderer gives.
TEST_F(MainForm, ASettingsFileThatCannotBeWrittenIsToldOnceAndTheCloseGoesOn)
{
    struct Case {
        const char *name;
        bool writable;
        bool ask;
        bool unattended;
        bool told;
    };
    const Case cases[] = {
        {"asked", false, true, false, true},
        {"unattended", false, true, true, true},
        {"no Ask, no report", false, false, false, false},
        {"saved", true, true, false, false},
        {"saved, unattended", true, true, true, false},
    };
    const std::string failed = "Unable to write to " + file.path().string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also takes away the directory an earlier case put in the file's place; the cases that
        // expect a save could not succeed with it there.
        SettingsFile::clear();
        if (!c.writable) {
            ASSERT_TRUE(std::filesystem::create_directory(file.path()));
        }
        ScriptedAsk ask;
        std::FILE *report = std::tmpfile();
        ASSERT_NE(report, nullptr);
        {
            TForm1 form;
            KxHandle handle = 0;
            ASSERT_EQ(kx::DriverInit(kx::kUsbConverter, handle, form.data()->initBlock), 0);
            form.data()->interfaceType = kx::kUsbConverter;
            form.data()->driverHandle = handle;
            form.data()->connected = true;
            // What is said comes after the connection has closed.
            DoneWitness witness;
            FakeState *state = fakeState("QUSB4860");
            ASSERT_NE(state, nullptr);
            state->onDone = recordDone;
            state->onDoneContext = &witness;
            bool closedFirst = false;
            // Evaluated at the moment of telling: true if the driver had by then been closed
            // exactly once.
            ask.onTell = [&] { closedFirst = witness.calls == 1; };
            if (c.ask)
                form.attachAsk(&ask);
            if (c.unattended)
                form.reportUnattended(report);
            EXPECT_TRUE(form.closing());
            // A repeated message would show below as a second entry in the Ask or a second line on
            // the stream.
            EXPECT_TRUE(form.closing()) << "a second close says nothing more";
            EXPECT_EQ(form.saveError().has_value(), !c.writable);
            if (c.told && !c.unattended) {
                EXPECT_TRUE(closedFirst);
            }
        }
        // The message takes one way or the other. For "asked" the Ask holds one entry and the
        // stream is empty; for "unattended" it is the reverse, although an Ask is attached; the
        // other three cases leave both empty.
        const Strings asked = c.told && !c.unattended ? Strings{"! " + failed} : Strings{};
        EXPECT_EQ(ask.asked, asked);
        EXPECT_EQ(contents(report), c.told && c.unattended ? "W_KX4860: " + failed + "\n" : "");
        std::fclose(report);
    }
}

} // namespace
