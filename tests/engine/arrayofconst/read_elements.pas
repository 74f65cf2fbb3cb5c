type TColor = (Red, Green);
function Describe(const Args: array of const): string;
var i: Integer;
begin
  Result := IntToStr(Length(Args)) + ':' + IntToStr(Low(Args)) + '..' + IntToStr(High(Args));
  for i := 0 to High(Args) do
    case Args[i].VType of
      vtInteger: Result := Result + ' int ' + IntToStr(Args[i].VInteger);
      vtInt64: Result := Result + ' int64 ' + IntToStr(Args[i].VInt64);
      vtBoolean: if Args[i].VBoolean then Result := Result + ' true' else Result := Result + ' false';
      vtChar: Result := Result + ' char ' + Args[i].VChar;
      vtExtended: Result := Result + ' float ' + FloatToStr(Args[i].VExtended * 2);
      vtString, vtAnsiString: Result := Result + ' str ' + Args[i].VAnsiString + '/' + Args[i].VString;
      vtPointer: Result := Result + ' ptr';
    end;
end;

function Sum(const Args: array of const): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 0 to High(Args) do
    with Args[i] do
      if VType = vtInteger then Result := Result + VInteger;
end;

function Passed(const Fmt: string; const Args: array of const): string;
begin
  Result := Format(Fmt, Args);
end;

var s: string; big: Int64; c: Cardinal;
begin
  s := 'ab';
  big := 5000000000;
  c := 4000000000;
  Write(Describe([]));
  Write(Describe([42, True, 'x', 1.25, s + 'c', nil, Green]));
  Write(Describe([big, c, -7]));
  Write(IntToStr(Sum([1, 'a', 2, 3])));
  Write(Passed('%d-%s', [7, s]));
  Write(Describe([Copy(s, 1, 1) + 'z']));
end.
// expect: 0:0..-1
// expect: 7:0..6 int 42 true char x float 2.5 str abc/abc ptr int 1
// expect: 3:0..2 int64 5000000000 int64 4000000000 int -7
// expect: 6
// expect: 7-ab
// expect: 1:0..0 str az/az
