// Backup, comparison and restore on one module through the stand-in: what
// is read and written, in which order, and what a cancel or a failure in
// the middle leaves behind.
#include "Restore.h"
#include "CoreFixture.h"

#include <algorithm>

namespace {

using namespace kx;
using kxtest::Requests;

class Restoring : public kxtest::StandIn {
protected:
    // A backup of other values than the module's first ones: every field
    // but the address differs, in some of its registers.
    FieldValues wanted()
    {
        TKonfigurace values;
        values.address = 1;
        values.baudIndex = 8;
        values.ip = {10, 0, 0, 17};
        values.mask = {255, 255, 255, 128};
        values.gateway = {10, 0, 0, 1};
        // 0x1389 is 5001 against the module's 5000 = 0x1388, so only the low byte in register 32
        // differs and register 33 stays out of the plan.
        values.udpPort = 0x1389;
        values.udpTimeout = 30;
        FieldValues fields;
        // Takes every field, the address too, so that an equal field is seen to be compared and
        // left out.
        for (const Field field : kFields)
            fields.take(field, values);
        return fields;
    }

    // Each write of the log, and whether a read of the same register
    // follows it at once.
    std::vector<std::pair<int32_t, bool>> writesAndReadBacks() const
    {
        std::vector<std::pair<int32_t, bool>> writes;
        const Requests sent = requests();
        for (size_t i = 0; i < sent.size(); ++i) {
            if (sent[i][1] != 103)
                continue;
            // The bound comes first: a write that ends the log has no next request and counts as
            // not read back.
            const bool readBack = i + 1 < sent.size() && sent[i + 1][1] == 102 && sent[i + 1][4] == sent[i][4];
            writes.emplace_back(sent[i][4], readBack);
        }
        return writes;
    }
};

TEST_F(Restoring, BackupReadsIdentificationAndEveryFieldInOrder)
{
    module->setRegister(62, 99); // an index that names no rate
    std::vector<std::pair<size_t, size_t>> progress;
    Control control;
    control.progress = [&](size_t done, size_t total) { progress.emplace_back(done, total); };
    const BackupRead read = readBackup(connection, control, 1796727127);
    ASSERT_TRUE(read.ok());
    const std::vector<uint8_t> order = readOrder(allFields());
    // Three identification requests, then one read for each register.
    ASSERT_EQ(state->sendCalls, int(3 + order.size()));
    const Requests sent = requests();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sent[i][1], 200) << "identification first";
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(sent[3 + i], (std::vector<int32_t>{1, 102, 0, 0, order[i], order[i], 0, 0}));
    // Identification is reported as one step of three, then each register adds one, which makes 1
    // + the number of registers calls in all.
    EXPECT_EQ(progress.front(), (std::pair<size_t, size_t>{3, 3 + order.size()}));
    EXPECT_EQ(progress.back(), (std::pair<size_t, size_t>{3 + order.size(), 3 + order.size()}));
    EXPECT_EQ(progress.size(), 1 + order.size());
    EXPECT_EQ(read.backup.typeName, "KX-4860 ");
    // The time given above is in seconds since 1970 and is written out in UTC.
    EXPECT_EQ(read.backup.time, "2026-12-08T10:52:07Z");
    EXPECT_FALSE(read.backup.fields.contains(Field::Baud)) << "an unknown rate is left out";
    EXPECT_TRUE(read.backup.fields.contains(Field::UdpTimeout));
}

TEST_F(Restoring, BackupFileRoundTripLeavesNothingToRestore)
{
    const BackupRead read = readBackup(connection, {}, 0);
    ASSERT_TRUE(read.ok());
    Backup again;
    // An empty text means the backup was parsed; otherwise the assertion prints what came back.
    ASSERT_EQ(parseBackup(backupFileText(read.backup), again), "");
    EXPECT_EQ(again.fields, read.backup.fields);
    EXPECT_TRUE(sameType(read.id, again));
    // Counts from here, so that the requests of the backup itself do not enter the sum below.
    state->sendCalls = 0;
    const RestoreCheck check = checkRestore(connection, again.fields, {});
    ASSERT_TRUE(check.read.ok());
    EXPECT_TRUE(check.differences.empty());
    EXPECT_TRUE(check.plan.empty());
    EXPECT_EQ(restore(connection, check, again.fields, {}).written, std::vector<uint8_t>{});
    // The comparison reads the registers once without identifying the module again, and an empty
    // plan sends nothing.
    EXPECT_EQ(size_t(state->sendCalls), readOrder(again.fields).size()) << "reads only, nothing written";
}

TEST_F(Restoring, ComparisonNamesFieldModuleValueAndBackupValue)
{
    const FieldValues backup = wanted();
    const RestoreCheck check = checkRestore(connection, backup, {});
    ASSERT_TRUE(check.read.ok());
    std::vector<std::string> seen;
    for (const Difference &d : check.differences)
        seen.push_back(std::string(fieldName(d.field)) + ": " + d.module + " / " + d.wanted);
    // Values appear as a user knows them, such as the rate 115200 for baud index 8. The address is
    // 1 on both sides and so does not appear.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "baud: 9600 / 115200", "ip: 192.168.0.99 / 10.0.0.17", "mask: 255.255.255.0 / 255.255.255.128",
                        "gateway: 192.168.0.123 / 10.0.0.1", "udp-port: 5000 / 5001", "udp-timeout: 10 / 30"}));
}

TEST_F(Restoring, PlanWritesOnlyWhatDiffersNetworkFirstThenBaudThenAddress)
{
    struct Case {
        const char *name;
        // Changes a fresh copy of the wanted values. Assigning an empty FieldValues first drops
        // all fields, so only those taken afterwards are compared and written.
        std::function<void(FieldValues &)> change;
        std::vector<uint8_t> plan;
    };
    const std::vector<Case> cases = {
        {"all that differs", [](FieldValues &) {}, {0, 1, 3, 7, 8, 9, 11, 32, 48, 62}},
        {"address and baud",
         [](FieldValues &f) {
             f = FieldValues{};
             TKonfigurace v;
             v.address = 7;
             v.baudIndex = 2;
             f.take(Field::Address, v);
             f.take(Field::Baud, v);
         },
         {62, 63}},
        {"one byte of the port",
         [](FieldValues &f) {
             f = FieldValues{};
             TKonfigurace v;
             // 5000 + 256 is 0x1488 against 0x1388: the low byte in register 32 is equal, and only
             // the high byte in register 33 is written.
             v.udpPort = 5000 + 256;
             f.take(Field::UdpPort, v);
         },
         {33}},
        {"nothing", [](FieldValues &f) { f = FieldValues{}; }, {}},
    };
    for (const Case &c : cases) {
        FieldValues fields = wanted();
        c.change(fields);
        const RestoreCheck check = checkRestore(connection, fields, {});
        ASSERT_TRUE(check.read.ok()) << c.name;
        EXPECT_EQ(check.plan, c.plan) << c.name;
        state->sendCalls = 0;
        const WriteOutcome outcome = restore(connection, check, fields, {});
        EXPECT_TRUE(outcome.ok()) << c.name;
        EXPECT_EQ(outcome.written, c.plan) << c.name;
        std::vector<int32_t> written;
        for (const auto &[r, readBack] : writesAndReadBacks()) {
            written.push_back(r);
            EXPECT_TRUE(readBack) << c.name << ": register " << r;
        }
        EXPECT_EQ(written, std::vector<int32_t>(c.plan.begin(), c.plan.end())) << c.name;
        for (const uint8_t r : c.plan)
            EXPECT_EQ(module->registerValue(r), registerByte(fields.values, r)) << c.name << ": register " << int(r);
        *module = sim::Module();
    }
}

TEST_F(Restoring, CancelInTheMiddleLeavesEveryWrittenRegisterReadBack)
{
    const FieldValues backup = wanted();
    const RestoreCheck check = checkRestore(connection, backup, {});
    // The cases below use positions in this plan, up to 9 for the last of its ten registers, so a
    // different plan must end the test here.
    ASSERT_EQ(check.plan, (std::vector<uint8_t>{0, 1, 3, 7, 8, 9, 11, 32, 48, 62}));
    // The cancel is asked before each register's pause and after it: one
    // that came during the pause stops the write as well.
    for (const auto &[after, duringPause] : {std::pair{size_t(0), false},
                                             {size_t(0), true},
                                             {size_t(1), false},
                                             {size_t(1), true},
                                             {size_t(5), false},
                                             {size_t(5), true},
                                             {size_t(9), false},
                                             {size_t(9), true}}) {
        SCOPED_TRACE(duringPause ? "during the pause" : "before the pause");
        *module = sim::Module();
        // Leaves the reads of the comparison out of the count, which must then be exactly two
        // requests for each finished register.
        state->sendCalls = 0;
        size_t asked = 0;
        std::vector<std::string> events;
        Control control;
        control.pause = [&] { events.push_back("pause@" + std::to_string(state->sendCalls)); };
        // The copies are named in the capture because C++17 does not let a lambda capture
        // structured bindings by themselves.
        control.cancelled = [&, after = after, duringPause = duringPause] {
            // Two questions are asked for each register, counted from 0, so the register at
            // position n is asked about at 2n before its pause and 2n + 1 after it. For position 5
            // during the pause that is question 11. Any further question between a write and its
            // read-back would shift this count.
            return asked++ == 2 * after + (duringPause ? 1 : 0);
        };
        const WriteOutcome outcome = restore(connection, check, backup, control);
        ASSERT_TRUE(outcome.cancelled()) << after;
        const std::vector<uint8_t> done(check.plan.begin(), check.plan.begin() + long(after));
        EXPECT_EQ(outcome.written, done) << after;
        EXPECT_EQ(outcome.stoppedAt, check.plan[after]) << after;
        // A cancel comes before the write, so the register it stopped at is itself among those not
        // written.
        EXPECT_EQ(outcome.notWritten, std::vector<uint8_t>(check.plan.begin() + long(after), check.plan.end()));
        // Every write the module saw was read back before the stop.
        const auto writes = writesAndReadBacks();
        EXPECT_EQ(writes.size(), after);
        EXPECT_EQ(size_t(state->sendCalls), 2 * after) << "nothing after the last read-back";
        for (const auto &[r, readBack] : writes)
            EXPECT_TRUE(readBack) << "register " << r;
        // Registers before the stop hold the backup's values, and the rest still hold what the
        // comparison read from the module.
        for (size_t i = 0; i < check.plan.size(); ++i) {
            const uint8_t r = check.plan[i];
            EXPECT_EQ(module->registerValue(r),
                      i < after ? registerByte(backup.values, r) : registerByte(check.module, r))
                << "register " << int(r) << " after " << after;
        }
        // Of ip the plan writes registers 0, 1 and 3: a stop after one or
        // two leaves it written in part.
        EXPECT_EQ(fieldWritten(Field::Ip, check.plan, outcome.written), after == 0  ? FieldWrite::None
                                                                        : after < 3 ? FieldWrite::Part
                                                                                    : FieldWrite::All)
            << after;
    }
}

TEST_F(Restoring, FailureInTheMiddleSaysWhichRegisterAndWhatWasWritten)
{
    const FieldValues backup = wanted();
    // Made once, while the module has no fault. Each case starts from a new module with the same
    // first values, so the plan stays true for it.
    const RestoreCheck check = checkRestore(connection, backup, {});
    struct Case {
        const char *name;
        std::function<void(sim::Faults &)> fault;
        SequenceResult::Failed failed;
        int32_t code;
    };
    // In the first case the request gets no reply; in the second the write is answered but the
    // value read back is not the one sent.
    const std::vector<Case> cases = {
        {"no reply", [](sim::Faults &f) { f.failAt = 8; }, SequenceResult::Failed::Transaction, kx4860::kNoConnection},
        {"not kept", [](sim::Faults &f) { f.ignoreWritesTo = 8; }, SequenceResult::Failed::ReadBack,
         kx4860::kReadBackDiffers},
    };
    for (const Case &c : cases) {
        *module = sim::Module();
        // Comes after the module is replaced, since the new module brings its own faults and would
        // wipe this one.
        c.fault(module->faults);
        const WriteOutcome outcome = restore(connection, check, backup, {});
        EXPECT_FALSE(outcome.ok()) << c.name;
        EXPECT_FALSE(outcome.cancelled()) << c.name;
        EXPECT_EQ(outcome.stoppedAt, 8) << c.name;
        EXPECT_EQ(outcome.failure.failed, c.failed) << c.name;
        EXPECT_EQ(outcome.failure.code, c.code) << c.name;
        EXPECT_EQ(outcome.written, (std::vector<uint8_t>{0, 1, 3, 7})) << c.name;
        // Register 8 is in neither list: its write was tried but not confirmed. This differs from
        // a cancel, where the register was not touched and counts as not written.
        EXPECT_EQ(outcome.notWritten, (std::vector<uint8_t>{9, 11, 32, 48, 62})) << c.name;
    }
}

TEST_F(Restoring, ReadStopsAtTheFailedOrCancelledRegister)
{
    module->faults.failAt = 4;
    TKonfigurace into;
    // The registers are read in the order given, so 0 and 1 are already stored when 4 fails, and 5
    // is not asked for.
    const ReadOutcome failed = readRegisters(connection, {0, 1, 4, 5}, {}, into);
    EXPECT_EQ(failed.stoppedAt, 4);
    EXPECT_EQ(failed.code, kx4860::kNoConnection);
    EXPECT_FALSE(failed.cancelled());
    EXPECT_EQ(into.ip[0], 192) << "what was read before it";
    EXPECT_EQ(into.ip[1], 168) << "what was read before it";

    // No register has the number -1, so the same module answers again.
    module->faults.failAt = -1;
    Control control;
    int asked = 0;
    // Asked before and after register 0's pause, then before register 1's.
    control.cancelled = [&] { return ++asked == 3; };
    state->sendCalls = 0;
    const ReadOutcome cancelled = readRegisters(connection, {0, 1, 4, 5}, control, into);
    EXPECT_TRUE(cancelled.cancelled());
    // A cancel noticed between registers leaves no reply outstanding, which tells it apart from an
    // abandoned read.
    EXPECT_FALSE(cancelled.abandoned);
    EXPECT_EQ(cancelled.stoppedAt, 1);
    EXPECT_EQ(state->sendCalls, 1);

    // A read whose reply is no longer awaited: stopped at it, nothing after.
    Control abandoning;
    int awaited = 0;
    // The hook decides whether to run the transaction it is given, and returns false when the
    // reply is no longer waited for. Here the second call refuses without running it, so two calls
    // make only one request.
    abandoning.await = [&](const std::function<void()> &transaction) {
        if (++awaited == 1) {
            transaction();
            return true;
        }
        return false;
    };
    state->sendCalls = 0;
    const ReadOutcome abandoned = readRegisters(connection, {0, 1, 4, 5}, abandoning, into);
    // An abandoned read counts as cancelled too, so a caller that checks only for a cancel still
    // stops.
    EXPECT_TRUE(abandoned.cancelled());
    EXPECT_TRUE(abandoned.abandoned);
    EXPECT_EQ(abandoned.stoppedAt, 1);
    EXPECT_EQ(state->sendCalls, 1);
    EXPECT_EQ(awaited, 2);
}

} // namespace
