// Atomic output files: refusal, overwrite, and no temporary file left behind.

#include "companion/cli.hpp"
#include "companion/output_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace ocultacoes::companion {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/companion-output-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  fs::path folder_;
};

TEST_F(OutputFileTest, WritesRefusesAndOverwrites) {
  const std::string target = path("SAIDA.csv");
  writeFileAtomically(target, "primeiro\n", false);
  EXPECT_EQ(contents(target), "primeiro\n");
  try {
    writeFileAtomically(target, "segundo\n", false);
    FAIL() << "overwrote without permission";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), target + " já existe; use --sobrescrever");
    EXPECT_EQ(failure.status, 1);
  }
  EXPECT_EQ(contents(target), "primeiro\n");
  writeFileAtomically(target, "segundo\n", true);
  EXPECT_EQ(contents(target), "segundo\n");
  EXPECT_EQ(entries(), 1u);  // no temporary file left
  const auto permissions = fs::status(target).permissions();
  EXPECT_NE(permissions & fs::perms::owner_read, fs::perms::none);
}

TEST_F(OutputFileTest, NothingUnderTheFinalNameUntilCommit) {
  const std::string target = path("novo.json");
  {
    OutputTarget out = OutputTarget::open(target, false);
    out.stream() << "meio arquivo";
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(entries(), 1u);  // the temporary file, in the same folder
    // Left without commit, as when the computation throws.
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, ANameThatAppearsBeforeCommitIsNotReplaced) {
  const std::string target = path("corrida.txt");
  OutputTarget out = OutputTarget::open(target, false);
  out.stream() << "nosso";
  std::ofstream(target) << "de outro";
  EXPECT_THROW(out.commit(), Failure);
  EXPECT_EQ(contents(target), "de outro");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, RefusesFoldersAndMissingFolders) {
  EXPECT_THROW(OutputTarget::open(folder_.string(), true), Failure);
  EXPECT_THROW(OutputTarget::open(path("nao/existe.csv"), false), Failure);
  if (fs::exists("/dev/null")) {
    EXPECT_THROW(OutputTarget::open("/dev/null", true), Failure);
  }
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, DashIsStandardOutput) {
  OutputTarget out = OutputTarget::open("-", false);
  EXPECT_TRUE(out.isStandardOutput());
  EXPECT_EQ(&out.stream(), &std::cout);
  EXPECT_TRUE(OutputTarget::open("", false).isStandardOutput());
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace ocultacoes::companion
