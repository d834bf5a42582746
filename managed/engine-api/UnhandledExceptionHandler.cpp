// VeltoEngine.UnhandledExceptionHandler: logs exceptions no script caught,
// each level of the chain as its own error, then tells the engine.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"

#include <string>

// Connects the runtime's unhandled-exception event to the engine log. RegisterUECatcher finds
// HandleUnhandledException in the class metadata that the block at the end registers, and
// subscribes it as a delegate. When the event fires, the handler passes a real exception to
// PrintException, which builds one log line per link from ExceptionText, and then makes the
// internal call whether or not anything was printed.
AMBREL_MANAGED_NAME(ambrel::UnhandledExceptionEventArgs, "System", "UnhandledExceptionEventArgs")

namespace VeltoEngine
{
namespace
{
constexpr const char* kUnhandledTitle = "Unhandled Exception: ";
constexpr const char* kInnerTitle = "Inner Exception: ";

struct UnhandledExceptionHandler
{
    static void RegisterUECatcher();
    static void HandleUnhandledException(ambrel::Object* sender, ambrel::UnhandledExceptionEventArgs* args);
    static void PrintException(ambrel::String* title, ambrel::Exception* e);
    static void NativeUnhandledExceptionHandler()
    {
        AMBREL_ICALL("VeltoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void (*)())();
    }
};

// The exception's own ToString, dispatched on its class.
std::string ExceptionText(ambrel::Exception* e)
{
    // Looked up once, on the first call. Object's own ToString serves as the key that
    // GetVirtualMethod resolves against the class of the exception.
    static const ambrel::Method* const toString = []() -> const ambrel::Method*
    {
        for (const ambrel::Method* m : ambrel::FindClass(ambrel::GetCorlib(), "System", "Object")->methods)
            if (m->name == "ToString")
                return m;
        return nullptr;
    }();
    ambrel::Object* thrown = nullptr;
    ambrel::Object* text = ambrel::Invoke(ambrel::GetVirtualMethod(e->klass, toString), e, nullptr, &thrown);
    std::string out = text ? ambrel::StringToUTF8(static_cast<ambrel::String*>(text)) : std::string();
    // Adds the message when the text lacks it, so a ToString that yields just "MyError" with
    // message "boom" logs "MyError: boom", while "MyError: boom" stays as it is.
    if (e->message != nullptr && out.find(ambrel::StringToUTF8(e->message)) == std::string::npos)
        out += ": " + ambrel::StringToUTF8(e->message);
    return out;
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    ambrel::Class* self =
        ambrel::FindClass(ambrel::FindImage(kEngineAssembly), "VeltoEngine", "UnhandledExceptionHandler");
    // The lookup goes by name, so it must match the string registered below. The delegate gets a
    // null target because the handler is static.
    for (const ambrel::Method* m : self->methods)
        if (m->name == "HandleUnhandledException")
            ambrel::AddUnhandledExceptionHandler(ambrel::NewDelegate(
                ambrel::FindClass(ambrel::GetCorlib(), "System", "UnhandledExceptionEventHandler"), nullptr, m));
}

void UnhandledExceptionHandler::HandleUnhandledException(ambrel::Object*, ambrel::UnhandledExceptionEventArgs* args)
{
    ambrel::Object* e = args ? args->exception : nullptr;
    // The event carries a plain Object, so its class is checked before the cast. A null or a
    // non-Exception object skips printing but still reaches the internal call.
    if (e != nullptr && ambrel::IsSubclassOf(e->klass, ambrel::FindClass(ambrel::GetCorlib(), "System", "Exception")))
        PrintException(ambrel::NewString(kUnhandledTitle), static_cast<ambrel::Exception*>(e));
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::PrintException(ambrel::String* title, ambrel::Exception* e)
{
    for (; e != nullptr; e = e->innerException)
    {
        Debug::LogError(ambrel::Concat(title, ExceptionText(e)));
        // The caller's title marks the outermost exception; each deeper link gets the inner title.
        title = ambrel::NewString(kInnerTitle);
    }
}
} // namespace
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineUnhandledExceptionHandler)
{
    using namespace ambrel;
    using VeltoEngine::UnhandledExceptionHandler;
    // Sealed together with abstract is how metadata expresses a C# static class.
    DefineClass(VeltoEngine::kEngineAssembly, "VeltoEngine", "UnhandledExceptionHandler", sizeof(Object))
        .Flags(kTypeSealed | kTypeAbstract)
        .Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher")
        .Method<&UnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException", kMethodPrivate)
        .Method<&UnhandledExceptionHandler::PrintException>("PrintException", kMethodPrivate)
        .Method<&UnhandledExceptionHandler::NativeUnhandledExceptionHandler>("NativeUnhandledExceptionHandler",
                                                                             kMethodPrivate);
}
