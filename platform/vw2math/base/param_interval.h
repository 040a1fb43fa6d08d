#pragma once
// MbParamInterval: a parameter interval (begin, end), not necessarily ascending.

class MbParamInterval {
public:
  double begin;
  double end;

  MbParamInterval() : begin(0.0), end(0.0) {}
  MbParamInterval(double b, double e) : begin(b), end(e) {}
  void Init(double b, double e) {
    begin = b;
    end = e;
  }
  double Length() const { return end - begin; }
};
