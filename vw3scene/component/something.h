// The base of every interface of the component scheme, and the interface numbers.
//
// An object answers interfaces by number through `QueryInterface`; one object may answer several
// through sub-objects, all of which share its use count. Every pointer obtained from
// `QueryInterface` carries a reference, which its receiver gives back with `Release`.
#pragma once

// Interface numbers, the argument of `QueryInterface`. 0 asks for the object's identity: the same
// pointer from every interface of one object, used to compare two interface pointers.
enum : unsigned {
  IID_IfIdentity = 0,
  IID_IfRefObject = 2019,
  IID_IfComponent = 2021,
  IID_IfDocObject = 3001,
  IID_IfAssmComponent = 3002,
  IID_IfD3Assembly = 3003,
  IID_IfFeature = 8001,
  IID_IfImgTable = 10000,
};

class IfSomething {
public:
  // The interface `id` of the object with a reference added, or null when it does not answer it.
  virtual IfSomething* QueryInterface(unsigned id) = 0;
  // Adds a reference; the new count.
  virtual unsigned AddRef() = 0;
  // Gives back a reference; the new count (the object is gone at 0).
  virtual unsigned Release() = 0;

protected:
  // Objects are deleted through Release only.
  ~IfSomething() = default;
};
