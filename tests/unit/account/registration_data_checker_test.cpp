/*
 * Table-driven tests of RegistrationDataChecker. Each row gives a name, an e-mail and its retyped
 * copy, together with the verdict Check must return. The rows with several faults show the order
 * of checks: the name first, then the e-mail's form, then whether the two copies match. A second
 * test pins the message key for each verdict and the text of the registration command built from
 * an e-mail and a name.
 */
#include "account/registration_data_checker.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Verdict = RegistrationDataChecker::Verdict;

TEST(RegistrationDataChecker, FirstFailingCheckDecides) {
  struct Case {
    std::string name;
    std::string email;
    std::string retyped;
    Verdict verdict;
  };
  // The valid rows show that the retyped copy may differ in letter case, and that names may hold
  // hyphens, apostrophes and bytes of 0x80 and above, though not 0xFF. The invalid e-mails are
  // refused for a plus sign, a space, a semicolon, a trailing newline, a missing "@" or a domain
  // without a dot.
  const Case cases[] = {
      {"Ann Lee", "ann@mail.example", "ann@mail.example", Verdict::kValid},
      {"Ann Lee", "Ann.Lee@Mail.Example", "ann.lee@mail.example", Verdict::kValid},
      {"Ann-Marie O'Neil", "a_b~c-d@x.y", "A_B~C-D@X.Y", Verdict::kValid},
      {std::string("Ren\xE9"), "r@x.y", "r@x.y", Verdict::kValid},  // a byte of 0x80 and above
      {"", "ann@mail.example", "ann@mail.example", Verdict::kNameInvalid},
      {"Ann;Lee", "ann@mail.example", "ann@mail.example", Verdict::kNameInvalid},
      {"Ann \"Lee\"", "ann@mail.example", "ann@mail.example", Verdict::kNameInvalid},
      {"<Ann>", "ann@mail.example", "ann@mail.example", Verdict::kNameInvalid},
      {"Ann\nLee", "ann@mail.example", "ann@mail.example", Verdict::kNameInvalid},
      {"Ann\tLee", "ann@mail.example", "ann@mail.example", Verdict::kNameInvalid},
      {std::string("Ann\xFF"), "ann@mail.example", "ann@mail.example", Verdict::kNameInvalid},
      // The name is checked before the e-mail.
      {"Ann;", "not an address", "x", Verdict::kNameInvalid},
      {"Ann", "", "", Verdict::kEmailInvalid},
      {"Ann", "ann+tag@mail.example", "ann+tag@mail.example", Verdict::kEmailInvalid},
      {"Ann", "ann lee@mail.example", "ann lee@mail.example", Verdict::kEmailInvalid},
      {"Ann", "ann@mail;example", "ann@mail;example", Verdict::kEmailInvalid},
      {"Ann", "ann@mail.example\n", "ann@mail.example\n", Verdict::kEmailInvalid},
      {"Ann", "ann.mail.example", "ann.mail.example", Verdict::kEmailInvalid},
      {"Ann", "ann@mailexample", "ann@mailexample", Verdict::kEmailInvalid},
      {"Ann", "ann@mail.example", "anne@mail.example", Verdict::kEmailsDiffer},
      {"Ann", "ann@mail.example", "", Verdict::kEmailsDiffer},
  };
  // Every row builds a fresh checker, and the streamed text names the row that failed.
  for (const Case& c : cases) {
    EXPECT_EQ(RegistrationDataChecker(c.name, c.email, c.retyped).Check(), c.verdict)
        << c.name << " / " << c.email << " / " << c.retyped;
  }
}

TEST(RegistrationDataChecker, MessageKeysAndCommand) {
  EXPECT_EQ(RegistrationDataChecker::MessageKey(Verdict::kNameInvalid), "reg_14");
  EXPECT_EQ(RegistrationDataChecker::MessageKey(Verdict::kEmailInvalid), "reg_6");
  EXPECT_EQ(RegistrationDataChecker::MessageKey(Verdict::kEmailsDiffer), "reg_20");
  // The valid verdict maps to an empty key.
  EXPECT_EQ(RegistrationDataChecker::MessageKey(Verdict::kValid), "");
  // The command is "PR 0;" followed by the e-mail and the name, joined by semicolons; a semicolon
  // in either field would add a field here, and the checker refuses one in both.
  EXPECT_EQ(RegistrationCommand("ann@mail.example", "Ann Lee"), "PR 0;ann@mail.example;Ann Lee");
}

}  // namespace
}  // namespace orvane
