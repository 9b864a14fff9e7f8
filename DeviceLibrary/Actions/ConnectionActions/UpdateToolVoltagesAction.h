#pragma once
// Reads the tool's voltages at its terminal (only while no survey runs): the
// voltage command, the tool's handshake question, then a reply of three
// voltages "...: 12.1V ...", of which the battery and external voltages are
// stored in the tool record. Tool thread.

#include <string>

#include "DeviceLibrary/Kernel/CommAction.h"

class TUpdateToolVoltagesAction : public IQZToolCommAction {
public:
    /// The three voltages of a reply, in the reply's order.
    struct TVoltages {
        double battery = 0.0;  ///< A
        double external = 0.0; ///< B
        double third = 0.0;    ///< C
    };

    /// comm: the link (shared); view is not owned.
    TUpdateToolVoltagesAction(std::shared_ptr<ICommunicator> comm, TProgressView& view, TQZTool* tool);
    TUpdateToolVoltagesAction(const TUpdateToolVoltagesAction& other);
    ~TUpdateToolVoltagesAction() override;

    void vExecute() override;
    /// Refused, with a text, while a survey runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    bool bUpdateVoltages();
    /// Reads the reply and stores the voltages in the tool record; false,
    /// with nothing stored, when the reply does not hold three.
    bool bParseVoltages(const std::string& reply);

    /// Three times the number between the ':' that comes last before the
    /// next 'V' (the start of what is left when there is none) and that
    /// 'V', read with '.' as the decimal separator whatever the user's
    /// settings. False when a 'V' is missing or a value is no number.
    static bool bReadVoltages(const std::string& reply, TVoltages& out);
    /// The third value stands in for the battery or the external voltage
    /// when it differs from both by more than 0.1: for the external one when
    /// the battery reads 0, else for the battery. True when it did.
    static bool bMergeThirdVoltage(TVoltages& voltages);
};
