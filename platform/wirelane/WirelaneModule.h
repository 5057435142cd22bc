// Loading Wirelane by file and calling it by name.
//
// A driver library loads Wirelane.dll from the Drivers folder the program
// hands it and looks every call up by name when it makes it: a name the file
// does not export fails that call only. The file is the one the program is
// linked against, so both reach the same port.
#pragma once

#include "platform/wirelane/Wirelane.h"

#include <string>

#include <dlfcn.h>

class TWirelaneModule
{
public:
    static constexpr const char* FileName = "Wirelane.dll";

    TWirelaneModule() = default;
    ~TWirelaneModule() { Free(); }
    TWirelaneModule(const TWirelaneModule&) = delete;
    TWirelaneModule& operator=(const TWirelaneModule&) = delete;

    // Loads `folder` + "Wirelane.dll" (a '/' is put between them when the
    // folder does not end with one); false when the file cannot be loaded.
    bool Load(const std::string& folder)
    {
        Free();
        std::string path = folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += FileName;
        FHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return FHandle != nullptr;
    }

    void Free()
    {
        if (FHandle) {
            ::dlclose(FHandle);
            FHandle = nullptr;
        }
    }

    bool IsLoaded() const { return FHandle != nullptr; }

    // The export of that name, or nullptr.
    void* Find(const char* name) const { return FHandle ? ::dlsym(FHandle, name) : nullptr; }

    // Looks the call up and makes it; 0 when the library is not loaded or
    // does not export the name.
    template <typename TFunction, typename... TArgs> int Call(const char* name, TArgs... args) const
    {
        const auto function = reinterpret_cast<TFunction>(Find(name));
        return function ? function(args...) : 0;
    }

private:
    void* FHandle = nullptr;
};
