#pragma once
// Forward declarations of the syntax layer.
class Hash;
class SMap;
struct hsh;
