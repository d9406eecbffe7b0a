// The module ZUVOZER, started as the demacs start it (system directory, no
// file-name prefix) on the headless editor: ARIT requests and the
// evaluation of a tutstack entry for control word K.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/activate/module_start.h"
#include "editor/base/state.h"
#include "editor/demac/tutstack.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace {

class Zuvozer : public testing::Test {
protected:
    dmtest::HeadlessEditor ed;

    void SetUp() override {
        dmtest::link_module(ed, "ZUVOZER");
        dm::shm->accuracy = 7;
    }
    // Starts ZUVOZER with the request; returns the info string afterwards.
    std::string run(const std::string& request) {
        dm::copy_text(dm::shm->module_info, request.c_str());
        dm::set_module_name("ZUVOZER");
        {
            dmtest::ModuleIo io;
            result_ = dm::start_module("");
        }
        return dm::shm->module_info;
    }
    void tutstack(const std::string& s) { dm::copy_text(dm::shm->tutstack, s.c_str()); }
    std::string tutstack() const { return std::string(dm::shm->tutstack, strnlen(dm::shm->tutstack, 256)); }
    int result_ = 0;
};

TEST_F(Zuvozer, AritLeavesTheResultInTheInfoString) {
    struct Case {
        const char *request, *want;
    } cases[] = {
        {"ARIT:0.1&0.2&+", "0.3"},
        {"ARIT:2.5&1&+", "3.5"},
        {"ARIT:1&3&/", "0.3333333"},
        {"ARIT:7&0&%", "ERR"},
        {"ARIT:1&0&/", "ERR"},
        {"ARIT:AB&1&+", "ERR"},
        {"ARIT:1&2", "ERR"},       // no operator
        {"ARIT:1&&2&+", "ERR"},    // a '&' in an operand
        {"ARIT:-1.5&2&*", "-3"},
        {"ARIT:0.5&999999999&^", "ERR"},  // refused before it is computed
        {"ARIT:2&-999999999&^", "ERR"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.request), c.want) << c.request;
    EXPECT_EQ(result_, 1);
    dm::shm->accuracy = 4;
    EXPECT_EQ(run("ARIT:2&3&/"), "0.6667");
}

TEST_F(Zuvozer, EvaluatesTheTutstackEntryInPlace) {
    tutstack("x@(1+2)*0.1@tail@");
    EXPECT_EQ(run("2"), "0.3");  // what K sends: tut_index in decimal
    EXPECT_EQ(tutstack(), "x@0.3@tail@");
    tutstack("sqrt(2)@b@");
    EXPECT_EQ(run("0"), "1.414214");  // 0 stands for entry 1
    EXPECT_EQ(tutstack(), "1.414214@b@");
    tutstack("a@b@");
    EXPECT_EQ(run("EXPR:1"), "ERR");  // a is no number
    EXPECT_EQ(tutstack(), "ERR@b@");
    tutstack("a@");
    EXPECT_EQ(run("EXPR:4"), "ERR");  // missing entries are made, empty
    EXPECT_EQ(tutstack(), "a@@@ERR@");
    tutstack("(0.1^9999999)^9999999@");
    EXPECT_EQ(run("1"), "ERR");
    tutstack("1/0@");
    EXPECT_EQ(run("x"), "ERR");  // no request it knows: nothing changes
    EXPECT_EQ(tutstack(), "1/0@");
}

TEST_F(Zuvozer, AValueTooLongForTheTutstackStartsTheErrorDemac) {
    const std::string filler(245, 'f');  // 251 characters, 260 with the value
    tutstack(filler + "@2^40@");
    EXPECT_EQ(run("2"), "1099511627776");
    EXPECT_EQ(tutstack(), "\xfe\xfe\xfe" + filler.substr(3) + "@2^40@");
}

// The demacs' own arithmetic hands decimals, '/' and the operators it does
// not know to this module and takes its answer.
TEST_F(Zuvozer, TheDemacArithmeticAsksIt) {
    struct Case { const char *a, *b, *op, *want; } cases[] = {
        {"0.1", "0.2", "+", "0.3"},
        {"1", "3", "/", "0.3333333"},
        {"2", "10", "^", "1024"},
        {"1", "0", "/", "ERR"},
        {"7", "3", "%", "1"},  // whole numbers stay the editor's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + c.op + c.b);
        EXPECT_EQ(dm::arith(c.a, c.b, c.op), c.want);
    }
}

}  // namespace
