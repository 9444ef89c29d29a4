// What the host carries for a receiver, in which order his link takes it, how each sender is
// charged for it, and when a receiver's own link takes too little.
#include "common/dorq/lib/PeerCarry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using carry::CarriedCharges;
using carry::CarriedQueue;
using carry::Clock;
using carry::Intake;
using std::chrono::seconds;
using Verdict = CarriedCharges::Verdict;

QByteArray Bytes(int size)
{
    return QByteArray(size, 'x');
}

// The senders of the frames in the order the link takes them, all of them.
std::vector<uint32_t> Order(CarriedQueue &queue)
{
    std::vector<uint32_t> senders;
    while (auto frame = queue.Next())
        senders.push_back(frame->_sender);
    return senders;
}

TEST(CarriedQueue, AShortTextGoesBeforeAnotherSendersLongOnes)
{
    CarriedQueue queue;
    for (uint32_t number = 1; number <= 5; ++number)
        queue.Push(7, number, Bytes(60000));
    queue.Push(9, 1, Bytes(100));
    EXPECT_EQ(Order(queue), (std::vector<uint32_t>{9, 7, 7, 7, 7, 7}));

    // Also when it comes while the long ones are being taken: it waits for none of them.
    for (uint32_t number = 6; number <= 10; ++number)
        queue.Push(7, number, Bytes(60000));
    ASSERT_EQ(queue.Next()->_sender, 7u);
    ASSERT_EQ(queue.Next()->_sender, 7u);
    queue.Push(9, 2, Bytes(100));
    EXPECT_EQ(queue.Next()->_sender, 9u);
}

TEST(CarriedQueue, SendersShareTheLinkByBytesEachInHisOrder)
{
    CarriedQueue queue;
    // One sends texts of 3,000 bytes, the other of 1,000: the link takes three of the second's
    // for each of the first's.
    for (uint32_t number = 1; number <= 4; ++number)
        queue.Push(1, number, Bytes(3000));
    for (uint32_t number = 1; number <= 12; ++number)
        queue.Push(2, number, Bytes(1000));
    std::vector<std::pair<uint32_t, uint32_t>> taken;
    uint64_t first_bytes = 0;
    uint64_t second_bytes = 0;
    while (auto frame = queue.Next()) {
        taken.emplace_back(frame->_sender, frame->_number);
        (frame->_sender == 1 ? first_bytes : second_bytes) += frame->_bytes.size();
        // Never more than one text apart in bytes served.
        EXPECT_LE(first_bytes > second_bytes ? first_bytes - second_bytes
                                             : second_bytes - first_bytes,
                  3000u);
    }
    ASSERT_EQ(taken.size(), 16u);
    // Each sender's texts in the order he sent them.
    uint32_t last[3] = {0, 0, 0};
    for (const auto &[sender, number] : taken) {
        EXPECT_EQ(number, last[sender] + 1) << sender;
        last[sender] = number;
    }
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Bytes(), 0u);
}

// A sender who was idle while another had the link to himself takes his share from then on, not
// the link until he has caught up.
TEST(CarriedQueue, BeingIdleEarnsNoHeadStart)
{
    CarriedQueue queue;
    for (uint32_t number = 1; number <= 20; ++number)
        queue.Push(1, number, Bytes(1000));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(queue.Next()->_sender, 1u);
    for (uint32_t number = 1; number <= 10; ++number)
        queue.Push(2, number, Bytes(1000));
    const std::vector<uint32_t> order = Order(queue);
    ASSERT_EQ(order.size(), 20u);
    // They alternate: in the first four the late one has two at most.
    int late = 0;
    for (size_t i = 0; i < 4; ++i)
        late += order[i] == 2 ? 1 : 0;
    EXPECT_LE(late, 2);
}

TEST(CarriedQueue, WhatALeaverLeftGoesUnsent)
{
    CarriedQueue queue;
    queue.Push(1, 1, Bytes(500));
    queue.Push(2, 1, Bytes(70000));
    queue.Push(2, 2, Bytes(70000));
    queue.Push(3, 1, Bytes(10));
    queue.Discard(2);
    EXPECT_EQ(queue.Bytes(), 510u);
    const std::vector<uint32_t> order = Order(queue);
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 1}));
    EXPECT_TRUE(queue.Empty());
    // He may come back as a new sender, with nothing of before.
    queue.Push(2, 1, Bytes(10));
    EXPECT_EQ(Order(queue), (std::vector<uint32_t>{2}));
}

// The samples of a link, a second apart, each what it had taken in all and what waited for it;
// judged over a window of ten seconds at the least intake.
struct IntakeCase
{
    const char *_name;
    uint64_t _taken_per_second;
    uint64_t _waiting; // at every sample
    bool _too_little;
};

class IntakeTable : public ::testing::TestWithParam<IntakeCase>
{};

TEST_P(IntakeTable, JudgedByWhatHisOwnLinkTakes)
{
    const IntakeCase &row = GetParam();
    Intake intake;
    const Clock::time_point start{};
    const auto window = seconds(10);
    bool too_little = false;
    for (int second = 0; second <= 10 && !too_little; ++second) {
        too_little = intake.TakesTooLittle(start + seconds(second), row._taken_per_second * second,
                                           row._waiting, window);
        // Never before a whole window has passed.
        if (second < 10) {
            EXPECT_FALSE(too_little) << second;
        }
    }
    EXPECT_EQ(too_little, row._too_little);
}

const IntakeCase IntakeCases[] = {
    {"NothingTakenWhileTextsWait", 0, 100000, true},
    {"SlowerThanTheLeastIntake", carry::LeastIntakePerSecond / 2, 1 << 20, true},
    {"AtTheLeastIntake", carry::LeastIntakePerSecond, 1 << 20, false},
    {"AsFastAsALink", 128 << 10, 1 << 20, false},
    {"NothingWaits", 0, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, IntakeTable, ::testing::ValuesIn(IntakeCases),
                         [](const auto &info) { return std::string(info.param._name); });

// A computer that stood still most of the window and then took all that waited keeps up, however
// little it took; one that still leaves some of it, and took little, does not.
TEST(Intake, AllThatWaitedTakenIsKeepingUp)
{
    const Clock::time_point start{};
    const auto window = seconds(30);
    for (const bool took_all : {true, false}) {
        Intake intake;
        const uint64_t waited = 5000;
        EXPECT_FALSE(intake.TakesTooLittle(start, 0, waited, window));
        EXPECT_FALSE(intake.TakesTooLittle(start + seconds(20), 0, waited + 100, window));
        const uint64_t taken = took_all ? waited : waited - 1;
        EXPECT_EQ(intake.TakesTooLittle(start + seconds(30), taken, 100, window), !took_all)
            << took_all;
    }
}

// Half a second of what the link took while texts waited for it may be on its way; what it took
// while nothing waited says nothing of what it can take.
TEST(Pace, OnItsWayHalfASecondOfWhatTheLinkTakesWhileTextsWait)
{
    carry::Pace pace;
    EXPECT_EQ(pace.InFlight(), carry::LeastInFlight);
    const Clock::time_point start{};
    constexpr uint64_t PerSecond = 125000; // 1 Mbit/s
    uint64_t taken = 0;
    int ms = 0;
    for (; ms <= 4000; ms += 100, taken += PerSecond / 10)
        pace.Note(start + std::chrono::milliseconds(ms), taken, true);
    EXPECT_NEAR(static_cast<double>(pace.InFlight()), PerSecond / 2, PerSecond / 50);
    // Idle: little is sent, little taken.
    for (; ms <= 8000; ms += 100, taken += 100)
        pace.Note(start + std::chrono::milliseconds(ms), taken, false);
    EXPECT_NEAR(static_cast<double>(pace.InFlight()), PerSecond / 2, PerSecond / 50);
    // A slow link never has less than the least on its way.
    for (; ms <= 12000; ms += 100, taken += 100)
        pace.Note(start + std::chrono::milliseconds(ms), taken, true);
    EXPECT_EQ(pace.InFlight(), carry::LeastInFlight);
}

class Charges : public ::testing::Test
{
protected:
    static constexpr size_t Share = 1000;
    static constexpr auto Again = seconds(30);

    Verdict Carry(uint32_t number, size_t cost, Clock::time_point at, uint64_t taken = 0,
                  uint32_t sender = 7)
    {
        return _charges.Carry(Receiver, sender, number, cost, Share, at, Again, taken);
    }

    static constexpr uint32_t Receiver = 3;
    const Clock::time_point _start{};
    CarriedCharges _charges;
};

TEST_F(Charges, ASenderBeyondHisShareWithOneReceiverFloods)
{
    EXPECT_EQ(Carry(1, 400, _start), Verdict::Carry);
    EXPECT_EQ(Carry(2, 600, _start), Verdict::Carry);
    EXPECT_EQ(Carry(3, 1, _start), Verdict::Floods);
    // Another sender's share is his own.
    EXPECT_EQ(Carry(1, 1000, _start, 0, 8), Verdict::Carry);
    // What the receiver acknowledges no longer counts.
    EXPECT_TRUE(_charges.PassAck(Receiver, 7, 1));
    EXPECT_EQ(_charges.Bytes(Receiver, 7), 600u);
    EXPECT_EQ(Carry(3, 400, _start), Verdict::Carry);
    EXPECT_EQ(Carry(1, 10, _start), Verdict::Skip);
}

// A number sent again goes only as an honest sender sends again, once its earlier copy has left
// the host and the silence limit after it went; then it counts again, as a new text would.
TEST_F(Charges, EveryCopyCountsAndGoesOnlyWhenAnHonestSenderSendsAgain)
{
    ASSERT_EQ(Carry(2, 400, _start), Verdict::Carry);
    _charges.Handed(Receiver, 7, 2, 5000);
    // Too soon, or its copy still on its way: not carried, nothing counted.
    EXPECT_EQ(Carry(2, 400, _start + seconds(29), 5000), Verdict::Skip);
    EXPECT_EQ(Carry(2, 400, _start + seconds(31), 4999), Verdict::Skip);
    EXPECT_EQ(_charges.Bytes(Receiver, 7), 400u);
    // Then it goes, and counts twice.
    EXPECT_EQ(Carry(2, 400, _start + seconds(31), 5000), Verdict::Carry);
    EXPECT_EQ(_charges.Bytes(Receiver, 7), 800u);
    // A copy still waiting with the host has not left it, however long ago.
    EXPECT_EQ(Carry(2, 400, _start + seconds(90), 1 << 30), Verdict::Skip);
    _charges.Handed(Receiver, 7, 2, 9000);
    // The next copy is beyond the share: he floods.
    EXPECT_EQ(Carry(2, 400, _start + seconds(90), 9000), Verdict::Floods);
    // Acknowledged, every copy is released at once.
    EXPECT_TRUE(_charges.PassAck(Receiver, 7, 2));
    EXPECT_EQ(_charges.Bytes(Receiver, 7), 0u);
}

TEST_F(Charges, AcknowledgementsStepForwardAndNeverPastWhatWasCarried)
{
    // The first on this host may be any.
    EXPECT_TRUE(_charges.PassAck(Receiver, 7, 5));
    EXPECT_FALSE(_charges.PassAck(Receiver, 7, 5));
    EXPECT_FALSE(_charges.PassAck(Receiver, 7, 6));
    ASSERT_EQ(Carry(6, 10, _start), Verdict::Carry);
    ASSERT_EQ(Carry(7, 10, _start), Verdict::Carry);
    EXPECT_FALSE(_charges.PassAck(Receiver, 7, 8));
    EXPECT_TRUE(_charges.PassAck(Receiver, 7, 7));
    EXPECT_EQ(_charges.Bytes(Receiver, 7), 0u);
}

TEST_F(Charges, APlayerGoneIsForgottenAsSenderAndAsReceiver)
{
    ASSERT_EQ(Carry(1, 900, _start), Verdict::Carry);
    ASSERT_EQ(_charges.Carry(7, Receiver, 1, 900, Share, _start, Again, 0), Verdict::Carry);
    _charges.Forget(7);
    EXPECT_EQ(_charges.Bytes(Receiver, 7), 0u);
    EXPECT_EQ(_charges.Bytes(7, Receiver), 0u);
    EXPECT_EQ(Carry(1, 900, _start), Verdict::Carry);
}

} // namespace
