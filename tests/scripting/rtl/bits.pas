// TBits: a row of flags that grows when written beyond its end, OpenBit, and
// the errors of reading outside it, negative indexes and absurd sizes.
var B, Unfreed: TBits; i: Integer;

function Shown: string;
var i: Integer;
begin
  Result := IntToStr(B.Size) + ' [';
  for i := 0 to B.Size - 1 do
    if B[i] then Result := Result + '1' else Result := Result + '0';
  Result := Result + ']';
end;

procedure Fails(const what: string; Action: Integer);
begin
  try
    case Action of
      0: if B[B.Size] then Write('set');
      1: if B.Bits[-1] then Write('set');
      2: B[-1] := True;
      3: B.Size := -1;
      4: B.Size := 2000000000;
      5: B[2000000000] := True;
    end;
    Write(what + ': no error');
  except
    on E: EBitsError do Write(what + ': ' + E.ClassName + ' ' + E.Message);
  end;
end;

begin
  B := TBits.Create;
  Write(Shown + ' ' + IntToStr(B.OpenBit));
  B[3] := True;
  Write(Shown + ' ' + IntToStr(B.OpenBit));
  B.Bits[0] := True;
  B[1] := True;
  B[2] := False;
  Write(Shown + ' ' + IntToStr(B.OpenBit));
  B[2] := True;
  Write(Shown + ' ' + IntToStr(B.OpenBit));
  B.Size := 10;
  Write(Shown);
  B[9] := True;
  B.Size := 2;
  B.Size := 12;
  Write(Shown + ' ' + IntToStr(B.OpenBit));
  B[99] := True;
  Write(IntToStr(B.Size) + ' ' + IntToStr(B.OpenBit));
  B.Size := 0;
  Write(Shown + ' ' + IntToStr(B.OpenBit));

  Fails('read at size', 0);
  Fails('read -1', 1);
  Fails('write -1', 2);
  Fails('size -1', 3);
  Fails('size of billions', 4);
  Fails('write far out', 5);
  Write(Shown);
  for i := 0 to 69 do B[i] := True;
  Write(IntToStr(B.OpenBit));
  B.Free;

  Unfreed := TBits.Create; // freed when the script is unloaded
  Unfreed[1000] := True;
  try
    B.Size := 1;
  except
    on E: Exception do Write(E.ClassName + ': ' + E.Message);
  end;
end.
// expect: 0 [] 0
// expect: 4 [0001] 0
// expect: 4 [1101] 2
// expect: 4 [1111] 4
// expect: 10 [1111000000]
// expect: 12 [110000000000] 2
// expect: 100 2
// expect: 0 [] 0
// expect: read at size: EBitsError Bits index out of range
// expect: read -1: EBitsError Bits index out of range
// expect: write -1: EBitsError Bits index out of range
// expect: size -1: EBitsError Bits index out of range
// expect: size of billions: EBitsError Out of memory
// expect: write far out: EBitsError Out of memory
// expect: 0 []
// expect: 70
// expect: EAccessViolation: Access to a freed object
