#pragma once

#include "wmi/ivyxwmiinterface.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <functional>

// A firmware of the test's own behind the WMI wrapper interface: it records every
// method call ("<method id>:<arg0>") and answers from hand-made output blocks. Used
// from the test thread and the WMI worker.
class FakeWmiMethods : public iVyxWmiInterface
{
public:
    // Fills the output block and returns the call's exit code.
    using Responder = std::function<unsigned char(const g_wmi_args_t &args, wmi_output_t &output)>;

    // Platform checks 0 to 5 (supported, failover, LEDs, server monitor, advanced, always on).
    explicit FakeWmiMethods(QList<int> checks = {1, 1, 1, 1, 1, 0});

    // Without an answer of its own a method succeeds with a zero block; the hot-plug
    // method reports the displays set here.
    void answer(int methodId, Responder responder);
    void setDisplay(int port, bool connected);

    QStringList calls() const;
    int callCount(const QString &call) const;
    void clearCalls();
    QList<QByteArray> ledWrites() const; // the LED group buffers handed over

    unsigned char PlatformCapabilityReport(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetAddressOnHdmiViaCec(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetEdidOnHdmi(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetHpdStatusOnHdmi(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SystemHdmiProperty(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SetDisplayDevicePower(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char QueryDisplayDevicePowerStatus(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SwitchDisplayDeviceHdmiTo(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char DisplayDeviceAudioVolume(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char CecMessagePassingThrough(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetDisplayEmulationMode(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SetMavoSwControlMode(g_wmi_args_t *args, wmi_output_t *output) override;
    int CheckPlatformCapabilityWithBoardID(int check) override;
    unsigned char QueryLedGroupAttribute(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char UpdateLedGroupAttribute(g_wmi_args_t *args, wmi_output_t *output) override;
    QStringList GetEdidfromSystem() override;
    int GetPlatformWdtDriverTypeWithBoardID() override;
    void closeWMI() override {}
    void initializeCOMLib() override {}

private:
    unsigned char call(int methodId, g_wmi_args_t *args, wmi_output_t *output);

    const QList<int> checks;
    mutable QMutex mutex; // guards everything below
    QMap<int, Responder> responders;
    bool displays[2] = {false, false};
    QStringList recorded;
    QList<QByteArray> leds;
};
