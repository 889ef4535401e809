/*
 * Builds the comment dialog's help text around the given mail address, or around a note loaded
 * from the string table when the address is empty.
 */
#include "ProjectAddresses.h"

#include "BrowserStrings.h"

namespace browser {

std::string CommentHelpText(const std::string& mailAddress) {
    const std::string address = mailAddress.empty() ? LoadString(kStrNoMailAddress) : mailAddress;
    return "Help us to build a large Database and send us your results.\n"
           "You just need to send the file '\\Data\\database.tdb' to:\n" +
           address + "\n\nThank you in advance for your help.";
}

}  // namespace browser
