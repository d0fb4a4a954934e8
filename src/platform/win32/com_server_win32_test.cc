// The server side under Wine: the test server library's objects and class
// factory (com_server.h) as a COM client written against the system's
// interfaces sees them, with arguments in the forms such a client passes
// (last first, by reference, of types the platform does not take, named).
#include "platform/win32/win32.h"
#include "platform/win32/com.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/automation.h"
#include "platform/win32/com_test_registry.h"

namespace orv::platform {
namespace {

const auto* const kRegistry = ::testing::AddGlobalTestEnvironment(new testing::ComTestRegistry);

constexpr ::HRESULT kNoInterface = static_cast<::HRESULT>(0x80004002);     // E_NOINTERFACE
constexpr ::HRESULT kNoAggregation = static_cast<::HRESULT>(0x80040110);   // CLASS_E_NOAGGREGATION
constexpr ::HRESULT kUnknownInterface = static_cast<::HRESULT>(0x80020001);  // DISP_E_UNKNOWNINTERFACE
constexpr ::HRESULT kNoNamedArgs = static_cast<::HRESULT>(0x80020007);     // DISP_E_NONAMEDARGS

CLSID CalculatorClsid() {
  CLSID clsid{};
  ::CLSIDFromString(testing::kCalculatorClsid, &clsid);
  return clsid;
}

// The server's own DllCanUnloadNow, asked directly.
::HRESULT ServerCanUnloadNow() {
  HMODULE server = ::GetModuleHandleW(testing::kServerDll);
  if (!server) return -1;
  using CanUnloadNowFn = ::HRESULT(__stdcall*)();
  auto canUnload = reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(::GetProcAddress(server, "DllCanUnloadNow")));
  return canUnload ? canUnload() : -1;
}

// A VARIANT that clears itself.
struct Var : VARIANT {
  Var() { ::VariantInit(this); }
  ~Var() { ::VariantClear(this); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
};

// The calling thread is an apartment holding one calculator object, made by
// the system as any client makes it.
class ComServerWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Succeeded(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(::CoCreateInstance(CalculatorClsid(), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                 reinterpret_cast<void**>(&object_)),
              S_OK);
    ASSERT_NE(object_, nullptr);
  }
  void TearDown() override {
    if (object_) object_->Release();
    ::CoUninitialize();
    EXPECT_FALSE(testing::ServerLoaded());
  }

  // Invokes `id` with `args` in COM's order (last argument first).
  ::HRESULT Call(::DISPID id, VARIANT* args, UINT argc, VARIANT* result, UINT* argError = nullptr,
                 EXCEPINFO* exception = nullptr) {
    DISPPARAMS params{args, nullptr, argc, 0};
    return object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, 1 /* DISPATCH_METHOD */, &params, result, exception,
                           argError);
  }

  ::IDispatch* object_ = nullptr;
};

TEST_F(ComServerWin32Test, AnswersForIUnknownAndIDispatchOnly) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  ::IDispatch* dispatch = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(dispatch), unknown) << "one identity";
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(object_->QueryInterface(IID_IClassFactory, &other), kNoInterface);
  EXPECT_EQ(other, nullptr);
  dispatch->Release();
  unknown->Release();

  UINT count = 7;
  EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u) << "no type information";
}

TEST_F(ComServerWin32Test, NamesAreLookedUpWithoutLetterCase) {
  OLECHAR name[] = L"SUBTRACT";
  LPOLESTR names[] = {name};
  ::DISPID id = 0;
  ASSERT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 1);

  OLECHAR argName[] = L"first";
  LPOLESTR withArgument[] = {name, argName};
  ::DISPID ids[2] = {0, 0};
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, withArgument, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME)
      << "the objects take no named arguments";
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  OLECHAR unknownName[] = L"Multiply";
  LPOLESTR unknown[] = {unknownName};
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(object_->GetIDsOfNames(IID_IDispatch, names, 1, LOCALE_USER_DEFAULT, &id), kUnknownInterface);
}

TEST_F(ComServerWin32Test, ArgumentsAsAClientPassesThem) {
  // Subtract(10, 3): COM's order is last argument first.
  Var args[2];
  V_VT(&args[0]) = ::VT_I4;
  V_I4(&args[0]) = 3;
  V_VT(&args[1]) = ::VT_I4;
  V_I4(&args[1]) = 10;
  Var result;
  ASSERT_EQ(Call(1, args, 2, &result), S_OK);
  EXPECT_EQ(V_VT(&result), ::VT_I4);
  EXPECT_EQ(V_I4(&result), 7);

  // By reference (as script clients pass variables), read through.
  LONG ten = 10;
  V_VT(&args[1]) = ::VT_I4 | ::VT_BYREF;
  V_I4REF(&args[1]) = &ten;
  Var byRef;
  ASSERT_EQ(Call(1, args, 2, &byRef), S_OK);
  EXPECT_EQ(V_I4(&byRef), 7);
  V_VT(&args[1]) = ::VT_EMPTY;  // not ours to clear

  // A type the objects do not take: refused, with its position in COM's order.
  V_VT(&args[0]) = ::VT_R8;
  V_R8(&args[0]) = 3.0;
  V_VT(&args[1]) = ::VT_I4;
  V_I4(&args[1]) = 10;
  UINT argError = 99;
  Var refused;
  EXPECT_EQ(Call(1, args, 2, &refused, &argError), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 0u);
  EXPECT_EQ(V_VT(&refused), ::VT_EMPTY);

  // Named arguments are not taken.
  V_VT(&args[0]) = ::VT_I4;
  ::DISPID named[1] = {0};
  DISPPARAMS withNames{args, named, 2, 1};
  EXPECT_EQ(object_->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, 1, &withNames, nullptr, nullptr, nullptr), kNoNamedArgs);

  // A property put: the objects have none.
  ::DISPID put[1] = {DISPID_PROPERTYPUT};
  DISPPARAMS putParams{args, put, 1, 1};
  EXPECT_EQ(object_->Invoke(2, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr,
                            nullptr),
            DISP_E_MEMBERNOTFOUND);

  // No place for the result: the call still runs.
  EXPECT_EQ(Call(1, args, 2, nullptr), S_OK);
}

TEST_F(ComServerWin32Test, ResultsAndFailuresAsTheSystemsOwn) {
  Var text;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(object_->Invoke(2, IID_NULL, LOCALE_USER_DEFAULT, 2 /* DISPATCH_PROPERTYGET */, &none, &text, nullptr,
                            nullptr),
            S_OK);
  ASSERT_EQ(V_VT(&text), ::VT_BSTR);
  EXPECT_EQ(std::wstring(V_BSTR(&text), ::SysStringLen(V_BSTR(&text))), L"Grüße");

  Var child;
  ASSERT_EQ(Call(3, nullptr, 0, &child), S_OK);
  ASSERT_EQ(V_VT(&child), ::VT_DISPATCH);
  ASSERT_NE(V_DISPATCH(&child), nullptr);

  EXCEPINFO exception{};
  Var thrown;
  EXPECT_EQ(Call(6, nullptr, 0, &thrown, nullptr, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_FAIL) << "the exception is described";
  Var failed;
  EXPECT_EQ(Call(5, nullptr, 0, &failed), E_FAIL);
  EXPECT_EQ(object_->Invoke(1, IID_IDispatch, LOCALE_USER_DEFAULT, 1, &none, nullptr, nullptr, nullptr),
            kUnknownInterface);
}

TEST(ComServerWin32FactoryTest, FactoryRefusesAggregationAndLocksTheServer) {
  ASSERT_TRUE(Succeeded(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IClassFactory* factory = nullptr;
  ASSERT_EQ(::CoGetClassObject(CalculatorClsid(), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE) << "a factory is alive";

  // Any object as the outer one: aggregation is refused before it is used.
  void* made = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, &made), kNoAggregation);
  EXPECT_EQ(made, nullptr);

  ::IDispatch* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  object->Release();
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE) << "the server is locked";
  // A lock is taken through a factory, which is released again at once.
  ASSERT_EQ(::CoGetClassObject(CalculatorClsid(), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
            S_OK);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(ServerCanUnloadNow(), S_OK) << "nothing of the server is alive";
  ::CoUninitialize();
  EXPECT_FALSE(testing::ServerLoaded());
}

}  // namespace
}  // namespace orv::platform
