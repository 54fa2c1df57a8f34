#pragma once
// The names the desktop knows the application by. dist/linux/CMakeLists.txt
// reads these two lines, so the installed desktop entry, metadata and icon
// carry the same names as the running window.

namespace appidentity {

// Application name, window class (StartupWMClass) and autostart entry name.
inline constexpr char kName[] = "DovrinVPN";
// Desktop-file id, icon name and Wayland app id.
inline constexpr char kDesktopId[] = "com.dovrinvpn.DovrinVPN";

} // namespace appidentity
