#pragma once

/** Our own declarations of the part of the ONNX Runtime C interface that score reading uses.

    The runtime ships as a bare shared library with no headers, so the program declares the
    opaque object types, the function types of the calls it makes and their positions in the
    runtime's function table (`OrtApi`, version 23: a plain array of function pointers in a
    fixed published order). Only the positions below are ever read; each was checked by running
    models through it. On Linux x64 the calls use the ordinary C calling convention and model
    paths are UTF-8 `char` strings.

    Declarations only; the table is obtained by `loadOnnxRuntime` (OnnxRuntime.h). */

#include <cstddef>
#include <cstdint>

namespace mv::ort
{
struct OrtStatus;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtRunOptions;
struct OrtValue;
struct OrtTypeInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtMemoryInfo;
struct OrtAllocator;

/** The runtime's function table; opaque, read only through `slot`. */
struct OrtApi;

/** What the exported `OrtGetApiBase` returns. */
struct OrtApiBase
{
    const OrtApi* (*GetApi) (std::uint32_t version);
    const char* (*GetVersionString)();
};

using GetApiBaseFunction = const OrtApiBase* (*) ();

/** The table version asked for: the runtime 1.23 and every later one give it. */
inline constexpr std::uint32_t apiVersion = 23;

// Values of the runtime's enumerations that the program passes or reads.
inline constexpr int loggingLevelWarning = 2;
inline constexpr int graphOptimisationAll = 99;
inline constexpr int arenaAllocator = 1;
inline constexpr int memTypeDefault = 0;
inline constexpr int elementFloat = 1;
inline constexpr int elementInt32 = 6;
inline constexpr int elementInt64 = 7;

/** Function types, named after the calls. Every call returning a status gives null on success
    and a status that the caller must release on failure. */
namespace fn
{
using GetErrorMessage = const char* (*) (const OrtStatus*);
using CreateEnv = OrtStatus* (*) (int logLevel, const char* logId, OrtEnv** out);
using DisableTelemetryEvents = OrtStatus* (*) (const OrtEnv*);
using CreateSession = OrtStatus* (*) (const OrtEnv*, const char* modelPath, const OrtSessionOptions*,
                                      OrtSession** out);
using Run = OrtStatus* (*) (OrtSession*, const OrtRunOptions*, const char* const* inputNames,
                            const OrtValue* const* inputs, std::size_t inputCount,
                            const char* const* outputNames, std::size_t outputCount, OrtValue** outputs);
using CreateSessionOptions = OrtStatus* (*) (OrtSessionOptions** out);
using SetSessionGraphOptimizationLevel = OrtStatus* (*) (OrtSessionOptions*, int level);
using SetNumThreads = OrtStatus* (*) (OrtSessionOptions*, int threads);
using SessionGetCount = OrtStatus* (*) (const OrtSession*, std::size_t* out);
using SessionGetTypeInfo = OrtStatus* (*) (const OrtSession*, std::size_t index, OrtTypeInfo** out);
using SessionGetName = OrtStatus* (*) (const OrtSession*, std::size_t index, OrtAllocator*, char** out);
using CreateTensorWithDataAsOrtValue = OrtStatus* (*) (const OrtMemoryInfo*, void* data, std::size_t bytes,
                                                       const std::int64_t* shape, std::size_t shapeLength,
                                                       int elementType, OrtValue** out);
using GetTensorMutableData = OrtStatus* (*) (OrtValue*, void** out);
using CastTypeInfoToTensorInfo = OrtStatus* (*) (const OrtTypeInfo*, const OrtTensorTypeAndShapeInfo** out);
using GetTensorElementType = OrtStatus* (*) (const OrtTensorTypeAndShapeInfo*, int* out);
using GetDimensionsCount = OrtStatus* (*) (const OrtTensorTypeAndShapeInfo*, std::size_t* out);
using GetDimensions = OrtStatus* (*) (const OrtTensorTypeAndShapeInfo*, std::int64_t* values,
                                      std::size_t length);
using GetTensorShapeElementCount = OrtStatus* (*) (const OrtTensorTypeAndShapeInfo*, std::size_t* out);
using GetTensorTypeAndShape = OrtStatus* (*) (const OrtValue*, OrtTensorTypeAndShapeInfo** out);
using CreateCpuMemoryInfo = OrtStatus* (*) (int allocatorType, int memType, OrtMemoryInfo** out);
using AllocatorFree = OrtStatus* (*) (OrtAllocator*, void*);
using GetAllocatorWithDefaultOptions = OrtStatus* (*) (OrtAllocator** out);
template <typename Object>
using Release = void (*) (Object*);
} // namespace fn

/** Positions in the table, from 0. */
namespace slot
{
inline constexpr int GetErrorMessage = 2;
inline constexpr int CreateEnv = 3;
inline constexpr int DisableTelemetryEvents = 6;
inline constexpr int CreateSession = 7;
inline constexpr int Run = 9;
inline constexpr int CreateSessionOptions = 10;
inline constexpr int SetSessionGraphOptimizationLevel = 23;
inline constexpr int SetIntraOpNumThreads = 24;
inline constexpr int SetInterOpNumThreads = 25;
inline constexpr int SessionGetInputCount = 30;
inline constexpr int SessionGetOutputCount = 31;
inline constexpr int SessionGetInputTypeInfo = 33;
inline constexpr int SessionGetOutputTypeInfo = 34;
inline constexpr int SessionGetInputName = 36;
inline constexpr int SessionGetOutputName = 37;
inline constexpr int CreateTensorWithDataAsOrtValue = 49;
inline constexpr int GetTensorMutableData = 51;
inline constexpr int CastTypeInfoToTensorInfo = 55;
inline constexpr int GetTensorElementType = 60;
inline constexpr int GetDimensionsCount = 61;
inline constexpr int GetDimensions = 62;
inline constexpr int GetTensorShapeElementCount = 64;
inline constexpr int GetTensorTypeAndShape = 65;
inline constexpr int CreateCpuMemoryInfo = 69;
inline constexpr int AllocatorFree = 76;
inline constexpr int GetAllocatorWithDefaultOptions = 78;
inline constexpr int ReleaseEnv = 92;
inline constexpr int ReleaseStatus = 93;
inline constexpr int ReleaseMemoryInfo = 94;
inline constexpr int ReleaseSession = 95;
inline constexpr int ReleaseValue = 96;
inline constexpr int ReleaseTypeInfo = 98;
inline constexpr int ReleaseTensorTypeAndShapeInfo = 99;
inline constexpr int ReleaseSessionOptions = 100;
} // namespace slot

/** The function at `position` of the table, as the type the caller declares for it. */
template <typename Function>
Function slotOf (const OrtApi* api, int position) noexcept
{
    using AnyFunction = void (*)();
    return reinterpret_cast<Function> (reinterpret_cast<const AnyFunction*> (api)[position]);
}
} // namespace mv::ort
