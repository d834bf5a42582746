#pragma once
// The field lists of the ARGS and PIECES rows of GfxCommands.def, and the
// macros that turn one list into the client method's parameters, its direct
// call to the real device, the payload it writes and the worker's call. A
// field is (Kind, Type, name): Type is the parameter's type in the device
// call, name the parameter and its payload member (or stream piece). Kinds:
//   V  a value; converted to its member's type by static_cast and back.
//   A  an array parameter; the member array is copied whole and passed on.
//   B  a bool carried in a 32-bit word (1 or 0); the worker reads only the
//      low byte.
//   P  a data pointer, carried as a 64-bit word and passed on as is.
//   F  a function pointer, carried as a 64-bit word and passed on as is.
//   H  a client handle, carried as a 64-bit word: the worker, and the client
//      when it calls the real device itself, pass RealOf(handle).
//   O  the client record that stands for the object the call creates: the
//      worker stores the call's result in its real field (no argument).
//   D  the client record of the object the call destroys: the worker passes
//      its real field, skips the call when that is null, and then deletes
//      the record.
// O and D fields are for Emit rows only: the client's own direct call keeps
// its records itself.
// The expansions use GfxPtr, ToGfxPtr and FromGfxPtr (GfxCommandPayloads.h),
// RealOf (ThreadedResources.h) and, in the worker, Get<T>(stream).
#include <cstdint>
#include <cstring>
#include <type_traits>

// GFX_FOR_EACH(M, ctx, a, b, ...) is M(ctx, a) M(ctx, b) ... (up to 64).
#define GFX_PARENS ()
#define GFX_EXPAND(...) GFX_EXPAND3(GFX_EXPAND3(GFX_EXPAND3(GFX_EXPAND3(__VA_ARGS__))))
#define GFX_EXPAND3(...) GFX_EXPAND2(GFX_EXPAND2(GFX_EXPAND2(GFX_EXPAND2(__VA_ARGS__))))
#define GFX_EXPAND2(...) GFX_EXPAND1(GFX_EXPAND1(GFX_EXPAND1(GFX_EXPAND1(__VA_ARGS__))))
#define GFX_EXPAND1(...) __VA_ARGS__
#define GFX_FOR_EACH(M, ctx, ...) __VA_OPT__(GFX_EXPAND(GFX_FOR_EACH_STEP(M, ctx, __VA_ARGS__)))
#define GFX_FOR_EACH_STEP(M, ctx, first, ...)                                                                          \
    M(ctx, first) __VA_OPT__(GFX_FOR_EACH_AGAIN GFX_PARENS(M, ctx, __VA_ARGS__))
#define GFX_FOR_EACH_AGAIN() GFX_FOR_EACH_STEP

// Lists are built with a comma before each item; the first is dropped.
#define GFX_DROP_FIRST(...) GFX_DROP_FIRST_(__VA_ARGS__)
#define GFX_DROP_FIRST_(first, ...) __VA_ARGS__
#define GFX_FIELD_UNPAREN(...) __VA_ARGS__
#define GFX_FIELD_CALL(M, ...) M(__VA_ARGS__)
#define GFX_FIELD(M, ctx, field) GFX_FIELD_CALL(M, ctx, GFX_FIELD_UNPAREN field)

// The client method's parameters: "Type name, ...".
#define GFX_ARGS_PARAMS(...) GFX_DROP_FIRST(GFX_FOR_EACH(GFX_ARG_PARAM, ~, __VA_ARGS__))
#define GFX_ARG_PARAM(ctx, field) GFX_FIELD(GFX_ARG_PARAM_, ctx, field)
#define GFX_ARG_PARAM_(ctx, Kind, Type, name) , Type name

// The client's own call to the real device.
#define GFX_ARGS_DIRECT(...) GFX_DROP_FIRST(GFX_FOR_EACH(GFX_ARG_DIRECT, ~, __VA_ARGS__))
#define GFX_ARG_DIRECT(ctx, field) GFX_FIELD(GFX_ARG_DIRECT_, ctx, field)
#define GFX_ARG_DIRECT_(ctx, Kind, Type, name) , GFX_DIRECT_##Kind(name)
#define GFX_DIRECT_V(name) name
#define GFX_DIRECT_A(name) name
#define GFX_DIRECT_B(name) name
#define GFX_DIRECT_P(name) name
#define GFX_DIRECT_F(name) name
#define GFX_DIRECT_H(name) RealOf(name)
#define GFX_DIRECT_O(name) name
#define GFX_DIRECT_D(name) name

// The client fills the payload record c from the parameters.
#define GFX_ARGS_FILL(...) GFX_FOR_EACH(GFX_ARG_FILL, ~, __VA_ARGS__)
#define GFX_ARG_FILL(ctx, field) GFX_FIELD(GFX_ARG_FILL_, ctx, field)
#define GFX_ARG_FILL_(ctx, Kind, Type, name) GFX_FILL_##Kind(name)
#define GFX_FILL_V(name) c.name = static_cast<decltype(c.name)>(name);
#define GFX_FILL_A(name) std::memcpy(c.name, name, sizeof(c.name));
#define GFX_FILL_B(name) c.name = name ? 1u : 0u;
#define GFX_FILL_P(name) c.name = ToGfxPtr(name);
#define GFX_FILL_F(name) c.name = GfxPtr(reinterpret_cast<uintptr_t>(name));
#define GFX_FILL_H(name) c.name = ToGfxPtr(name);
#define GFX_FILL_O(name) c.name = ToGfxPtr(name);
#define GFX_FILL_D(name) c.name = ToGfxPtr(name);

// The type of a field written as its own stream piece (arrays travel only in
// records).
#define GFX_WIRE_V(Type) std::remove_cvref_t<Type>
#define GFX_WIRE_B(Type) uint32_t
#define GFX_WIRE_P(Type) GfxPtr
#define GFX_WIRE_F(Type) GfxPtr
#define GFX_WIRE_H(Type) GfxPtr
#define GFX_WIRE_O(Type) GfxPtr
#define GFX_WIRE_D(Type) GfxPtr

// The client writes the fields one piece each.
#define GFX_PIECES_PUT(...) GFX_FOR_EACH(GFX_PIECE_PUT, ~, __VA_ARGS__)
#define GFX_PIECE_PUT(ctx, field) GFX_FIELD(GFX_PIECE_PUT_, ctx, field)
#define GFX_PIECE_PUT_(ctx, Kind, Type, name) WriteValue<GFX_WIRE_##Kind(Type)>(GFX_PUT_##Kind(name));
#define GFX_PUT_V(name) name
#define GFX_PUT_B(name) name ? 1u : 0u
#define GFX_PUT_P(name) ToGfxPtr(name)
#define GFX_PUT_F(name) GfxPtr(reinterpret_cast<uintptr_t>(name))
#define GFX_PUT_H(name) ToGfxPtr(name)
#define GFX_PUT_O(name) ToGfxPtr(name)
#define GFX_PUT_D(name) ToGfxPtr(name)

// The worker reads the pieces in order into locals named after the fields.
#define GFX_PIECES_GET(...) GFX_FOR_EACH(GFX_PIECE_GET, ~, __VA_ARGS__)
#define GFX_PIECE_GET(ctx, field) GFX_FIELD(GFX_PIECE_GET_, ctx, field)
#define GFX_PIECE_GET_(ctx, Kind, Type, name) const GFX_WIRE_##Kind(Type) name = Get<GFX_WIRE_##Kind(Type)>(s);

// The worker's call arguments, from "ctx name" (ctx: "c." for a record's
// members, nothing for the locals of pieces).
#define GFX_ARGS_READ(ctx, ...) GFX_DROP_FIRST(GFX_FOR_EACH(GFX_ARG_READ, ctx, __VA_ARGS__))
#define GFX_ARG_READ(ctx, field) GFX_FIELD(GFX_ARG_READ_, ctx, field)
#define GFX_ARG_READ_(ctx, Kind, Type, name) GFX_READ_##Kind(Type, ctx name)
#define GFX_READ_V(Type, value) , static_cast<Type>(value)
#define GFX_READ_A(Type, value) , value
#define GFX_READ_B(Type, value) , (((value)&0xFFu) != 0)
#define GFX_READ_P(Type, value) , FromGfxPtr<std::remove_pointer_t<Type>>(value)
#define GFX_READ_F(Type, value) , reinterpret_cast<Type>(value)
#define GFX_READ_H(Type, value) , RealOf(FromGfxPtr<std::remove_pointer_t<Type>>(value))
#define GFX_READ_O(Type, value)
#define GFX_READ_D(Type, value) , GFX_RECORD_OF(Type, value)->real

// What the worker does around the call for O and D fields: the guard before
// it, the store of its result, and what follows it.
#define GFX_RECORD_OF(Type, value) FromGfxPtr<std::remove_pointer_t<Type>>(value)
#define GFX_ARGS_GUARD(ctx, ...) GFX_FOR_EACH(GFX_ARG_GUARD, ctx, __VA_ARGS__)
#define GFX_ARG_GUARD(ctx, field) GFX_FIELD(GFX_ARG_GUARD_, ctx, field)
#define GFX_ARG_GUARD_(ctx, Kind, Type, name) GFX_GUARD_##Kind(Type, ctx name)
#define GFX_ARGS_RESULT(ctx, ...) GFX_FOR_EACH(GFX_ARG_RESULT, ctx, __VA_ARGS__)
#define GFX_ARG_RESULT(ctx, field) GFX_FIELD(GFX_ARG_RESULT_, ctx, field)
#define GFX_ARG_RESULT_(ctx, Kind, Type, name) GFX_RESULT_##Kind(Type, ctx name)
#define GFX_ARGS_AFTER(ctx, ...) GFX_FOR_EACH(GFX_ARG_AFTER, ctx, __VA_ARGS__)
#define GFX_ARG_AFTER(ctx, field) GFX_FIELD(GFX_ARG_AFTER_, ctx, field)
#define GFX_ARG_AFTER_(ctx, Kind, Type, name) GFX_AFTER_##Kind(Type, ctx name)
#define GFX_GUARD_D(Type, value) if (GFX_RECORD_OF(Type, value)->real != nullptr)
#define GFX_RESULT_O(Type, value) GFX_RECORD_OF(Type, value)->real =
#define GFX_AFTER_D(Type, value) delete GFX_RECORD_OF(Type, value);
#define GFX_GUARD_V(Type, value)
#define GFX_GUARD_A(Type, value)
#define GFX_GUARD_B(Type, value)
#define GFX_GUARD_P(Type, value)
#define GFX_GUARD_F(Type, value)
#define GFX_GUARD_H(Type, value)
#define GFX_GUARD_O(Type, value)
#define GFX_RESULT_V(Type, value)
#define GFX_RESULT_A(Type, value)
#define GFX_RESULT_B(Type, value)
#define GFX_RESULT_P(Type, value)
#define GFX_RESULT_F(Type, value)
#define GFX_RESULT_H(Type, value)
#define GFX_RESULT_D(Type, value)
#define GFX_AFTER_V(Type, value)
#define GFX_AFTER_A(Type, value)
#define GFX_AFTER_B(Type, value)
#define GFX_AFTER_P(Type, value)
#define GFX_AFTER_F(Type, value)
#define GFX_AFTER_H(Type, value)
#define GFX_AFTER_O(Type, value)
