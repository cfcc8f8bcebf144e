#pragma once

// Plain names for the settings boxes, for the code at the edges (cidctl, profiles, the window's
// wiring). The boxes keep the names the window's page gives them (edt_passcode, Edit1, ...);
// docs/glossary.md lists each with its caption.

#include "base/forms.h"

namespace cid::box {

inline constexpr SettingsBox DevicePassword = SettingsBox::edt_passcode;
inline constexpr SettingsBox SimPin = SettingsBox::edt_oldpin;
inline constexpr SettingsBox NewSimPin = SettingsBox::edt_newpin;
inline constexpr SettingsBox Server1Address = SettingsBox::edt_gip1;
inline constexpr SettingsBox Server1Port = SettingsBox::edt_port1;
inline constexpr SettingsBox Server2Address = SettingsBox::edt_gip2;
inline constexpr SettingsBox Server2Port = SettingsBox::edt_port2;
inline constexpr SettingsBox Apn = SettingsBox::edt_g_apn;
inline constexpr SettingsBox GprsUser = SettingsBox::edt_g_usr;
inline constexpr SettingsBox GprsPassword = SettingsBox::edt_g_pwd;
inline constexpr SettingsBox TelNo1 = SettingsBox::edt_alrno1;
inline constexpr SettingsBox TelNo2 = SettingsBox::edt_alrno2;
inline constexpr SettingsBox TelNo3 = SettingsBox::edt_alrno3;
inline constexpr SettingsBox TelNo4 = SettingsBox::edt_alrno4;
inline constexpr SettingsBox TelNo5 = SettingsBox::edt_alrno5;
inline constexpr SettingsBox OutputName1 = SettingsBox::edt_rname1;
inline constexpr SettingsBox OutputName2 = SettingsBox::edt_rname2;
inline constexpr SettingsBox AccountNumber = SettingsBox::Edit1;

}  // namespace cid::box
