// What the automation tests know of their test server library.
#pragma once

#include <cstdint>

#define TEST_SERVER_CLSID "{6F1C2A7E-4B3D-4E8A-9C51-2D7B8E0F4A13}"
#define TEST_SERVER_PROGID "VwTest.Automation Server"
#define TEST_SERVER_DESCRIPTION "Automation test server"

// Exports of the library besides the server's own.
using TestServerCountFunction = int32_t (*)();    // "test_server_live", "test_server_destructor_requests"
using TestServerTextFunction = const char* (*)(); // "test_server_refusal": why the last attach was refused
