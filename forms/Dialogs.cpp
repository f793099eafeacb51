/*
 * Builds the window for a menu command, handing it a pointer to the caller's record, which must
 * therefore outlive the window. Only the restore dialog also gets ask.
 */
#include "Dialogs.h"

#include "HledatModuly.h"
#include "NastavAdr.h"
#include "ObnovitKonfiguraci.h"
#include "Pripojeni.h"
#include "SitoveParam.h"

#include <stdexcept>

namespace forms {

std::unique_ptr<Form> makeDialog(Dialog dialog, kx::TData &data, Ask &ask)
{
    switch (dialog) {
    case Dialog::Connection:
        return std::make_unique<TForm2>(&data);
    case Dialog::AddressAndBaud:
        return std::make_unique<TForm12>(&data);
    case Dialog::Network:
        return std::make_unique<TForm5>(&data);
    case Dialog::FindModules:
        return std::make_unique<THledatModuly>(&data);
    case Dialog::Restore:
        return std::make_unique<TObnovitKonfiguraci>(&data, &ask);
    }
    // Reached only by a value outside the enumeration, such as a bad cast.
    throw std::invalid_argument("no such dialog");
}

} // namespace forms
