// "Hledat moduly": asks every bus address of a range over the record's
// interface, or for a LAN interface every host of a range at one address
// or every network of the PC by broadcast; lists the modules that answer
// and takes the chosen one into the connection settings.
#pragma once

#include "Dekl.h"
#include "Form.h"
#include "HostRange.h"

namespace forms {

extern const Description kFindModulesDialog;

// The most hosts one search asks: 4096, a /20.
inline constexpr uint64_t kMaxSearchHosts = kx::kMaxScanHosts;

class THledatModuly : public Form {
public:
    // The main window's record; the window never owns it. Null: the window
    // does nothing at all.
    explicit THledatModuly(kx::TData *data);

    // Which search the list chose: bus addresses, LAN hosts, or a
    // broadcast on every network of the PC.
    bool searchingHosts() const;
    bool searchingBroadcast() const;

private:
    void onOpened() override;
    void onPressed(ControlId button) override;
    void onSelected(ControlId list) override;

    struct Ranges {
        uint8_t first = 0;
        uint8_t last = 0;
        kx::HostRange hosts;
    };
    // The ranges the fields give; false, with the message shown, when one
    // is refused.
    bool takeRanges(Ranges &ranges);
    void showMode();
    void search();
    void searchBroadcast(const Ranges &ranges);
    void takeSelected();
    void status(std::string_view text);

    kx::TData *data_;
    bool lan_ = false;
    // Each row's module: interface, host, port, address.
    struct Found {
        std::string host;
        int32_t port = 0;
        uint8_t address = 0;
        std::string identification; // as the connection dialog says it
    };
    std::vector<Found> found_;
};

} // namespace forms
