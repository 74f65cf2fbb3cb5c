// Pairs of instructions that run as one: an argument computed or moved just
// before a call, a sum returned at once, a field of an element of an array
// passed by reference (read, compared, out of range, swapped), and masks and products
// feeding a sum. Each shows the same result as the two instructions apart,
// including 32-bit wrap-around, raising from the second half and recursion;
// base cases returning at once, marks stepped through a Boolean array and
// tests of its elements, and a shift feeding an exclusive or.
type
  TItem = record
    key: Integer;
    name: string;
  end;
  TItems = array of TItem;

var
  items: TItems;
  i, a: Integer;
  s: string;

function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

function Wrap(x, y: Integer): Integer;
begin
  Result := x + y;
end;

function Depth(n: Integer): Integer;
begin
  if n = 0 then raise Exception.Create('bottom');
  Result := Depth(n - 1) + 1;
end;

function Tagged(v: Integer): string;
begin
  Result := 'v' + IntToStr(v);
end;

function Join(const t: string; n: Integer): string;
begin
  if n = 0 then Result := t else Result := Join(t + '.', n - 1);
end;

function KeyAt(var a: TItems; k: Integer): Integer;
begin
  Result := a[k].key;
end;

function FirstNotBelow(var a: TItems; lim: Integer): Integer;
var
  k: Integer;
begin
  k := 0;
  while a[k].key < lim do Inc(k);
  Result := k;
end;

function LastNotAbove(var a: TItems; lim: Integer): Integer;
var
  k: Integer;
begin
  k := High(a);
  while a[k].key > lim do Dec(k);
  Result := k;
end;

function SumKeys(const a: TItems): Integer;
var
  k: Integer;
begin
  Result := 0;
  for k := 0 to High(a) do Result := Result + a[k].key;
end;

function NextKey(const a: TItems; k: Integer): Integer;
begin
  Result := a[k + 1].key;
end;

// elements of an array passed by reference swapped through a local record
procedure Swap(var a: TItems; x, y: Integer);
var
  t: TItem;
begin
  t := a[x];
  a[x] := a[y];
  a[y] := t;
end;

function GlobalKey(k: Integer): Integer;
begin
  Result := items[k].key;
end;

// products and masks feeding a sum, wrapping at 32 bits
procedure Mix(n: Integer);
var
  k, x, y, z: Integer;
  t: string;
begin
  x := 1; y := 2; z := 0;
  for k := 1 to n do
  begin
    x := x * 1000003 + k;
    z := z + (x and 255) - (y and 127);
    y := y xor (x shl 1);
  end;
  t := Tagged(x);
  WriteLn(t + ' ' + IntToStr(y) + ' ' + IntToStr(z) + ' ' + Join(t, 2));
end;

// base cases returning a variable at once
function Tri(n: Integer): Integer;
begin
  if n <= 1 then
    Result := n
  else
    Result := Tri(n - 1) + n;
end;

function CountDown(n, acc: Integer): Integer;
begin
  if n = 0 then
    Result := acc
  else
    Result := CountDown(n - 1, acc + 2);
end;

// marks in a Boolean array stepped by a loop, and tests of its elements
procedure Primes(limit: Integer);
var
  composite: array of Boolean;
  k, m, primes, marked: Integer;
begin
  SetLength(composite, limit + 1);
  primes := 0;
  marked := 0;
  for k := 2 to limit do
  begin
    if not composite[k] then
    begin
      Inc(primes);
      m := k * k;
      while m <= limit do
      begin
        composite[m] := True;
        m := m + k;
      end;
    end;
    if composite[k] then Inc(marked);
  end;
  WriteLn(IntToStr(primes) + ' ' + IntToStr(marked));
  try
    if composite[limit + 1] then WriteLn('read past the end');
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
end;

// a shift of a fresh result feeding an exclusive or, wrapping at 32 bits
function Hash(n: Integer): Integer;
var
  k, h: Integer;
begin
  h := 5381;
  for k := 1 to n do
    h := ((h + k) shl 5) xor h;
  Result := h;
end;

begin
  WriteLn(IntToStr(Fib(20)));
  WriteLn(IntToStr(Tri(100)) + ' ' + IntToStr(Tri(-3)) + ' ' + IntToStr(CountDown(10, 1)));
  Primes(1000);
  WriteLn(IntToStr(Hash(100)));
  WriteLn(IntToStr(Wrap(MaxInt, 1)) + ' ' + IntToStr(Wrap(-5, 3)));
  try
    WriteLn(IntToStr(Depth(50)));
  except
    on E: Exception do WriteLn(E.Message);
  end;
  a := 7;
  s := Tagged(a);
  WriteLn(s + ' ' + Join(s, 3));
  SetLength(items, 5);
  for i := 0 to 4 do
  begin
    items[i].key := i * 10;
    items[i].name := 'n' + IntToStr(i);
  end;
  WriteLn(IntToStr(KeyAt(items, 3)) + ' ' + IntToStr(FirstNotBelow(items, 25)) + ' ' +
    IntToStr(LastNotAbove(items, 25)));
  try
    WriteLn(IntToStr(KeyAt(items, 5)));
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  try
    WriteLn(IntToStr(FirstNotBelow(items, 100)));
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  Swap(items, 0, 4);
  Swap(items, 2, 2);
  WriteLn(items[0].name + IntToStr(items[0].key) + ' ' + items[4].name + IntToStr(items[4].key) + ' ' + items[2].name);
  Swap(items, 4, 0);
  WriteLn(IntToStr(SumKeys(items)) + ' ' + IntToStr(NextKey(items, 1)) + ' ' + IntToStr(GlobalKey(4)));
  try
    WriteLn(IntToStr(NextKey(items, 4)));
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  SetLength(items, 0);
  WriteLn(IntToStr(SumKeys(items)));
  Mix(1000);
end.
// expect: 6765
// expect: 5050 -3 21
// expect: 168 831
// expect: ERangeError: Array index out of range (1001)
// expect: 1608625413
// expect: -2147483648 -2
// expect: bottom
// expect: v7 v7...
// expect: 30 3 2
// expect: ERangeError: Array index out of range (5)
// expect: ERangeError: Array index out of range (5)
// expect: n440 n00 n2
// expect: 100 20 40
// expect: ERangeError: Array index out of range (5)
// expect: 0
// expect: v-78750587 -478384622 72112 v-78750587..
