// The cloud-service handle: header dictionaries flattened in enumeration
// order, the handler's life, and the refusals of a destroyed handler.
#include "core/base/Service.h"
#include "core/files/LocalFileSystem.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/online/cloud/CloudServiceHandler.h"
#include "managed/engine-api/CloudService.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
using namespace VeltoEngine::Cloud::Service;

ambrel::Class* StringClass()
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
}

TEST(CloudServices, HeaderDictionariesFlattenInEnumerationOrder)
{
    apitest::StartEngineApi();
    // A null dictionary gives null, while an empty one gives an array of length 0, so the receiver
    // can tell the two apart.
    EXPECT_EQ(CloudService::FlattenedHeadersFrom(nullptr), nullptr);
    ambrel::Dictionary* headers = ambrel::NewDictionary(StringClass(), StringClass());
    ambrel::ArrayOf<ambrel::String*>* empty = CloudService::FlattenedHeadersFrom(headers);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);
    ambrel::DictionarySet(headers, ambrel::NewString("b"), ambrel::NewString("2"));
    ambrel::DictionarySet(headers, ambrel::NewString("a"), ambrel::NewString("1"));
    ambrel::DictionarySet(headers, ambrel::NewString("b"), ambrel::NewString("3")); // keeps its place
    // Keys and values alternate in the result, so two entries give four strings. Setting "b" again
    // replaced its value but kept its position, hence b, 3, a, 1.
    ambrel::ArrayOf<ambrel::String*>* flat = CloudService::FlattenedHeadersFrom(headers);
    ASSERT_EQ(flat->length, 4u);
    const char* expected[] = {"b", "3", "a", "1"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(apitest::Text((*flat)[i]), expected[i]);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { ambrel::DictionarySet(headers, nullptr, nullptr); }),
              "ArgumentNullException");
}

// The handlers live in the cloud manager (slot 19) and their folders under
// a scratch persistent data folder.
class CloudServiceHandleTest : public ::testing::Test
{
protected:
    // Static because DocumentsPath is installed as a plain function address and has no fixture to
    // read from.
    static std::string& Documents()
    {
        static std::string path;
        return path;
    }
    static EngineString DocumentsPath() { return Documents().c_str(); }

    void SetUp() override
    {
        apitest::StartEngineApi();
        bindingtest::StartObjectModel();
        // A writable array, because mkdtemp replaces the X characters in place. Each test gets a
        // new folder of its own.
        char pattern[] = "/tmp/velto-cloudbind-XXXXXX";
        Documents() = mkdtemp(pattern);
        savedRoots = Service<const FileSystemRoots>::Get();
        // Copies the roots in use and swaps only the documents path, so the other folders stay as
        // they were.
        roots = CurrentFileSystemRoots();
        roots.documentsPath = &DocumentsPath;
        // Registers the address of a fixture member, so TearDown must put the saved pointer back
        // before the fixture is gone.
        Service<const FileSystemRoots>::Set(&roots);
        manager = NewObject<CloudWebServicesManager>();
        SetManagerSlot(kCloudWebServicesManagerSlot, manager);
    }
    // Empties the slot before the manager is destroyed, so that nothing can find it there
    // afterwards. The folder is removed with an error code, so a failed clean-up does not throw.
    void TearDown() override
    {
        SetManagerSlot(kCloudWebServicesManagerSlot, nullptr);
        DestroySingleObject(manager);
        Service<const FileSystemRoots>::Set(savedRoots);
        std::error_code ignored;
        std::filesystem::remove_all(Documents(), ignored);
    }
    // For a type without a handler the constructor does not raise; it leaves m_Ptr null, and
    // callers have to check that.
    CloudService* NewService(CloudServiceType type)
    {
        auto* service = static_cast<CloudService*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<CloudService>()));
        service->Ctor(type);
        return service;
    }

    const FileSystemRoots* savedRoots = nullptr;
    FileSystemRoots roots;
    CloudWebServicesManager* manager = nullptr;
};

TEST_F(CloudServiceHandleTest, OneHandlerPerTypeAndNoneForUnknownTypes)
{
    CloudService* first = NewService(CloudServiceType::Analytics);
    CloudService* second = NewService(CloudServiceType::Analytics);
    ASSERT_NE(first->m_Ptr, nullptr);
    EXPECT_EQ(first->m_Ptr, second->m_Ptr);
    // Three references: one held by the manager and one by each of the two managed services that
    // share the handler.
    EXPECT_EQ(static_cast<VeltoEngine::CloudWebService::CloudServiceHandler*>(first->m_Ptr)->GetRefCount(), 3);
    for (int type : {0, 3, 7})
    {
        // Created inside the loop so that each type starts with a count of zero.
        bindingtest::LogRecorder log;
        CloudService* none = NewService(static_cast<CloudServiceType>(type));
        EXPECT_EQ(none->m_Ptr, nullptr);
        EXPECT_EQ(log.Count("Unable to initialize CloudServiceHandler"), 1u) << type;
        // A service that never got a handler gives the same message as a disposed one, since both
        // have a null pointer.
        EXPECT_EQ(bindingtest::ExceptionMessage([&] { none->Initialize(ambrel::NewString("p")); }),
                  "NullReferenceException: CloudServiceHandler has already been destroyed");
    }
    first->Dispose();
    second->Dispose();
    // The two disposals release two of the three references, so the handler stays registered with
    // the manager.
    EXPECT_EQ(manager->GetHandlerCount(), 1u) << "the manager keeps its own reference";
}

TEST_F(CloudServiceHandleTest, NullArgumentsAreRefusedBeforeTheHandlerIsAsked)
{
    CloudService* service = NewService(CloudServiceType::Analytics);
    ambrel::String* s = ambrel::NewString("x");
    // The same table runs twice, on the live service and after Dispose. Equal messages both times
    // show that the null checks do not depend on the handler.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { service->Initialize(nullptr); }, "ProjectId is null"},
        {[&] { service->StartEventHandler(nullptr, 1, 1); }, "sessionInfo is null"},
        {[&] { service->StartEventDispatcher(nullptr, nullptr); }, "serviceConfig is null"},
        {[&] { service->QueueEvent(nullptr, CloudEventFlags::None); }, "eventData is null"},
        {[&] { service->SaveFileFromServer(nullptr, s, nullptr, nullptr, nullptr); }, "fileName is null"},
        {[&] { service->SaveFileFromServer(s, nullptr, nullptr, nullptr, nullptr); }, "url is null"},
        {[&] { service->SaveFile(nullptr, s); }, "fileName is null"},
        {[&] { service->SaveFile(s, nullptr); }, "data is null"},
        {[&] { service->RestoreFile(nullptr); }, "fileName is null"},
    };
    for (const auto& [call, message] : cases)
        EXPECT_EQ(bindingtest::ExceptionMessage(call), std::string("NullReferenceException: ") + message);
    service->Dispose();
    for (const auto& [call, message] : cases)
        EXPECT_EQ(bindingtest::ExceptionMessage(call), std::string("NullReferenceException: ") + message)
            << "argument checks come first";
    // With valid arguments the call gets past the null checks, and only then is the missing
    // handler reported.
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { service->QueueEvent(s, CloudEventFlags::None); }),
              "NullReferenceException: CloudServiceHandler has already been destroyed");
    service->Dispose(); // a second destroy does nothing
}

TEST_F(CloudServiceHandleTest, AStartedHandlerKeepsFilesInItsFolder)
{
    CloudService* service = NewService(CloudServiceType::Analytics);
    EXPECT_FALSE(service->SaveFile(ambrel::NewString("f"), ambrel::NewString("x"))) << "not started";
    EXPECT_TRUE(service->Initialize(ambrel::NewString("project")));
    // A handler can be started once. The second call returns false, and the service goes on
    // working with the folder from the first.
    EXPECT_FALSE(service->Initialize(ambrel::NewString("project")));
    // The folder is built from the documents root, a fixed name, the project ID passed to
    // Initialize and the name of the service type.
    const std::string folder = Documents() + "/Velto/project/Analytics";
    EXPECT_EQ(apitest::Text(service->get_serviceFolderName()), folder);
    // Nothing has been saved yet, so the archive folder must come from Initialize.
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/ArchivedEvents"));
    EXPECT_TRUE(service->SaveFile(ambrel::NewString("f"), ambrel::NewString("contents")));
    EXPECT_EQ(apitest::Text(service->RestoreFile(ambrel::NewString("f"))), "contents");
    // Overwrites the earlier contents with nothing. Since an empty file and a missing one both
    // restore as null, a caller cannot tell them apart by the result.
    EXPECT_TRUE(service->SaveFile(ambrel::NewString("f"), ambrel::NewString("")));
    EXPECT_EQ(service->RestoreFile(ambrel::NewString("f")), nullptr) << "an empty file restores as null";
    EXPECT_EQ(service->RestoreFile(ambrel::NewString("missing")), nullptr);
    service->Dispose();
}

TEST_F(CloudServiceHandleTest, TheDispatcherTakesTheManagedConfigurationAndHeaderPairs)
{
    CloudService* service = NewService(CloudServiceType::Analytics);
    ASSERT_TRUE(service->Initialize(ambrel::NewString("project")));
    auto* config =
        static_cast<CloudServiceConfig*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<CloudServiceConfig>()));
    config->m_MaxNumberOfEventInGroup = 7;
    config->m_SessionHeaderName = ambrel::NewString("hk");
    config->m_EventsEndPoint = ambrel::NewString("ftp://127.0.0.1/x");
    ambrel::Dictionary* headers = ambrel::NewDictionary(StringClass(), StringClass());
    ambrel::DictionarySet(headers, ambrel::NewString("X-A"), ambrel::NewString("1"));
    {
        // The recorder lives in its own block, so it covers only the start with the refused
        // address.
        bindingtest::LogRecorder log;
        EXPECT_FALSE(service->StartEventDispatcher(config, headers)) << "only http and https are sent to";
        EXPECT_EQ(log.Count("must be http or https"), 1u);
    }
    config->m_EventsEndPoint = nullptr;
    // This start returns false as well, yet the dispatcher ends up ready. The return value alone
    // does not tell archive-only operation from a refused address, which is why the state is
    // checked next.
    EXPECT_FALSE(service->StartEventDispatcher(config, headers)) << "no endpoint: archive only";
    auto* handler = static_cast<VeltoEngine::CloudWebService::CloudServiceHandler*>(service->m_Ptr);
    EXPECT_EQ(handler->GetDispatcher().GetState(), VeltoEngine::CloudWebService::kCloudStateReady);
    // The header from the managed dictionary has reached the REST client even though both starts
    // returned false.
    const std::string* header = handler->GetRestClient().GetRequestHeader("X-A");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(*header, "1");
    service->Dispose();
}
} // namespace
