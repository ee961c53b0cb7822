#pragma once

#include <QByteArray>
#include <QMutex>

#include <array>
#include <memory>

// The whole LED group attribute buffer in the layout the firmware's LED group method
// takes. Each LED request changes one value byte; the firmware write always sends the
// whole buffer, so it carries the latest value of every LED. Setters run in the main
// thread and the WMI worker, the copy in the worker: bufferMutex guards the bytes.
class LEDData
{
public:
    static constexpr int bufferSize = 256;

    static std::shared_ptr<LEDData> getInst();
    static std::shared_ptr<LEDData> m_pInstance;

    // The fixed bytes in place, every LED value 0.
    LEDData();

    QByteArray getLEDBytes() const;

    // A value outside an LED's range leaves its byte unchanged.
    void setPowerLed_A(unsigned char value);        // 1 or 2
    void setHeartbeatLed_C(unsigned char value);    // 0 to 3
    void setEthernetPortLed_1(unsigned char value); // 0 to 3
    void setEthernetPortLed_2(unsigned char value); // 0 to 3
    void setWireslessLed(unsigned char value);      // 0 to 3

    // LED C's colour (1 to 3), 0 for anything else.
    unsigned char getHeartbeatLedColor() const;

private:
    void setByte(int offset, unsigned char value, unsigned char lowest, unsigned char highest);

    mutable QMutex bufferMutex; // guards buffer
    std::array<unsigned char, bufferSize> buffer{};
};
