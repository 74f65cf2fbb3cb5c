// databases: canfd.dbc
// CAN FD messages of a database: NewFdMessage builds the record of any message
// (the DLC code of its length, its bit-rate switch, the signals' initial values),
// GetFdSignal, SetFdSignal and their kin (FdMessageName, FdSignalLabel, HasFdSignal)
// read and write its signals beyond the eighth byte,
// SendFdMessage sends it; NewMessage of a message longer than 8 bytes is an error
// the script can catch, and SendMessage of a CAN FD message of 8 bytes or fewer
// sends a CAN FD frame.
function Bytes(const m: TScriptFdMsg): string;
var i: Integer;
begin
  Result := IntToHex(m.id, 3) + ' dlc ' + IntToStr(m.dlc) + ' len ' + IntToStr(m.len) + ' brs ' + BoolToStr(m.brs, True) + ':';
  for i := 0 to m.len - 1 do
    if (i < 3) or (i >= m.len - 2) then
      Result := Result + ' ' + IntToHex(m.data[i], 2);
end;

procedure OnStart;
var r, s: TScriptFdMsg;
    m: TScriptMsg;
begin
  r := NewFdMessage('RadarObjects');
  Write(Bytes(r) + ' tail ' + FloatToStr(GetFdSignal(r, 'Tail')) + ' count ' + IntToStr(GetFdSignalRaw(r, 'Count')));
  s := r;
  s.dlc := 8;
  Write(FdMessageName(r) + ' ' + FdSignalLabel(r, 'Count') + ' ' + BoolToStr(HasFdSignal(r, 'Tail'), True) + ' ' +
        BoolToStr(HasFdSignal(s, 'Tail'), True));
  SetFdSignal(r, 'Range', 12.5);
  SetFdSignalRaw(r, 'Tail', $BEEF);
  Write(Bytes(r) + ' range ' + FloatToStr(GetFdSignal(r, 'RadarObjects.Range')));
  SendFdMessage(r);
  try
    SetFdSignal(r, 'Range', 7000);
  except
    on E: Exception do Write(E.Message);
  end;
  s := NewFdMessage('Short');
  s.dlc := 0;
  SetFdSignal(s, 'Code', 7);
  Write(Bytes(s) + ' code ' + FloatToStr(GetFdSignal(s, 'Code')));
  try
    m := NewMessage('RadarObjects');
  except
    on E: Exception do Write(E.Message);
  end;
  m := NewMessage('RadarStatus');
  SetSignal(m, 'Flag', 1);
  SendMessage(m);
  m := NewMessage('Classic');
  SendMessage(m);
  s := NewFdMessage('Classic');
  Write(Bytes(s));
  try
    Write(FloatToStr(GetFdSignal(s, 'Tail')));
  except
    on E: Exception do Write(E.Message);
  end;
end;
// expect: 300 dlc 15 len 64 brs True: 03 00 00 34 12 tail 4660 count 3
// expect: RadarObjects Three True False
// expect: 300 dlc 15 len 64 brs True: 03 7D 00 EF BE range 12.5
// expect: sent CAN FD 300 BRS 64: 03 7D 00 ... EF BE
// expect: SetFdSignal: value 7000 is outside the range of signal 'Range': 0 to 6553.5 m
// expect: 301 dlc 9 len 12 brs False: 00 00 00 00 00 code 7
// expect: NewMessage: message 'RadarObjects' has 64 bytes; TScriptMsg carries at most 8 (NewFdMessage builds its CAN FD record)
// expect: sent CAN FD 00000302x 8: 01 00 00 ... 00 00
// expect: sent 303 8: 00 00 00 ... 00 00
// expect: 303 dlc 8 len 8 brs False: 00 00 00 00 00
// expect: GetFdSignal: unknown signal 'Tail' in message 'Classic'
