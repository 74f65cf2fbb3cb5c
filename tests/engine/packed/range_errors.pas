// Indexing past either end of a packed array raises, for reads, writes,
// var parameters and open arrays alike, and the error can be caught.
var by: array of Byte; wo: array of Word; it: array of Integer; sg: array of Single; v: Integer;

procedure Touch(var x: Integer);
begin
  x := 1;
end;

function At(const a: array of Word; i: Integer): Integer;
begin
  Result := a[i];
end;

procedure Try1(n: Integer);
begin
  try
    case n of
      0: v := by[3];
      1: by[-1] := 1;
      2: wo[2] := 5;
      3: Touch(it[4]);
      4: v := At(wo, 2);
      5: v := Trunc(sg[1]);
      6: Inc(by[3]);
    end;
    Write(IntToStr(n) + ' no error');
  except
    on E: Exception do Write(IntToStr(n) + ' ' + E.ClassName + ': ' + E.Message);
  end;
end;

var n: Integer;
begin
  SetLength(by, 3); SetLength(wo, 2); SetLength(it, 4); SetLength(sg, 1);
  for n := 0 to 6 do Try1(n);
  by := nil;
  v := by[0];
end.
// expect: 0 ERangeError: Array index out of range (3)
// expect: 1 ERangeError: Array index out of range (-1)
// expect: 2 ERangeError: Array index out of range (2)
// expect: 3 ERangeError: Array index out of range (4)
// expect: 4 ERangeError: Array index out of range (2)
// expect: 5 ERangeError: Array index out of range (1)
// expect: 6 ERangeError: Array index out of range (3)
// expect runtime error: Array index out of range (0)
