#pragma once

// Configuration states that the configuration tool sends and the service stores.
enum MAVO_STATE : int {
    NOT_CONFIGURED = 0,
    PORT_CHECK = 1,
    PERSISTENT_MODE_DISABLE = 2,
    PRIMARY_EDID_STAGE = 3,
    SECOND_PORTS_DONE = 4,
    PARTIAL_CONFIG = 5,
    FULLY_CONFIGURED = 6,
    PERSISTENT_MODE_ENABLE = 7,
    TOOL_STARTED = 8,
    TOOL_STOPPED = 9,
    RESET_TO_UNCONFIGURED = 10,
};

// HDMI port actions sent with MANAGE_HDMI_PORT; also the stored display state.
enum PortType : int {
    WAIT_FIRST_PORT_CONNECTED = 0,
    WAIT_SECOND_PORT_CONNECTED = 1,
    WAIT_SECOND_PORT_DISCONNECTED = 2,
    DISABLE_PERSISTENT_EMULATION = 3,
    ENABLE_PERSISTENT_EMULATION = 4,
    SECOND_PORT_SAME_PLAYER = 5,
    TOOL_STOPPING = 6,
};

// Which display identifier a configuration command carries.
enum EdidType : int {
    PRIMARY = 0,
    SECONDARY = 1,
};
