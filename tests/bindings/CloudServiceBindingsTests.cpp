// The cloud-service handle: header dictionaries flattened in enumeration
// order, the handler's life, and the refusals of a destroyed handler.
#include "managed/engine-api/CloudService.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(CloudService::FlattenedHeadersFrom(nullptr), nullptr);
    ambrel::Dictionary* headers = ambrel::NewDictionary(StringClass(), StringClass());
    ambrel::ArrayOf<ambrel::String*>* empty = CloudService::FlattenedHeadersFrom(headers);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);
    ambrel::DictionarySet(headers, ambrel::NewString("b"), ambrel::NewString("2"));
    ambrel::DictionarySet(headers, ambrel::NewString("a"), ambrel::NewString("1"));
    ambrel::DictionarySet(headers, ambrel::NewString("b"), ambrel::NewString("3")); // keeps its place
    ambrel::ArrayOf<ambrel::String*>* flat = CloudService::FlattenedHeadersFrom(headers);
    ASSERT_EQ(flat->length, 4u);
    const char* expected[] = {"b", "3", "a", "1"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(apitest::Text((*flat)[i]), expected[i]);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { ambrel::DictionarySet(headers, nullptr, nullptr); }),
              "ArgumentNullException");
}

TEST(CloudServices, ADestroyedHandlerRefusesEveryCall)
{
    apitest::StartEngineApi();
    bindingtest::StartObjectModel();
    auto* service = static_cast<CloudService*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<CloudService>()));
    service->Ctor(CloudServiceType::Analytics);
    ASSERT_NE(service->m_Ptr, nullptr);
    EXPECT_TRUE(service->Initialize(ambrel::NewString("project")));
    EXPECT_TRUE(service->QueueEvent(ambrel::NewString("{}"), CloudEventFlags::None));
    EXPECT_TRUE(service->SaveFile(ambrel::NewString("f"), ambrel::NewString("contents")));
    EXPECT_EQ(apitest::Text(service->RestoreFile(ambrel::NewString("f"))), "contents");
    {
        bindingtest::LogRecorder log;
        EXPECT_FALSE(service->StartEventDispatcher(nullptr, nullptr));
        EXPECT_EQ(log.Count("serviceConfig is null"), 1u);
    }
    auto* config =
        static_cast<CloudServiceConfig*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<CloudServiceConfig>()));
    EXPECT_TRUE(service->StartEventDispatcher(config, ambrel::NewDictionary(StringClass(), StringClass())));
    service->Dispose();
    EXPECT_EQ(service->m_Ptr, nullptr);
    bindingtest::LogRecorder log;
    EXPECT_FALSE(service->QueueEvent(ambrel::NewString("{}"), CloudEventFlags::None));
    EXPECT_FALSE(service->Initialize(ambrel::NewString("project")));
    EXPECT_EQ(log.Count("CloudServiceHandler has already been destroyed"), 2u);
    service->Dispose(); // a second destroy does nothing
}
} // namespace
