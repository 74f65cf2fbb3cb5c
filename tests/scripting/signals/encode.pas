// NewMessage gives a database message with its signals' initial values;
// SetSignal writes a physical value through the encoder (a value outside
// the signal's range is a runtime error the script can catch), SetSignalRaw
// a raw one, and a multiplexed signal sets its multiplexor.
function Bytes(const m: TScriptMsg): string;
var i: Integer;
begin
  Result := IntToHex(m.id, 3) + ' ' + IntToStr(m.dlc) + ':';
  for i := 0 to m.dlc - 1 do
    Result := Result + ' ' + IntToHex(m.data[i], 2);
end;

procedure OnStart;
var m, g: TScriptMsg;
begin
  m := NewMessage('EngineData');
  Write(Bytes(m) + ' speed ' + FloatToStr(GetSignal(m, 'EngineSpeed')));
  SetSignal(m, 'EngineSpeed', 2450);
  SetSignal(m, 'CoolantTemp', -60);
  SetSignalRaw(m, 'Load', 200);
  Write(Bytes(m) + ' speed ' + FloatToStr(GetSignal(m, 'EngineSpeed')) + ' load ' + FloatToStr(GetSignal(m, 'Load')));
  try
    SetSignal(m, 'CoolantTemp', 500);
  except
    on E: Exception do Write(E.Message);
  end;
  Write(Bytes(m));
  g := NewMessage('GearCommand');
  g.dlc := 0;
  SetSignal(g, 'Gear', 2);
  Write(Bytes(g) + ' ' + SignalLabel(g, 'Gear'));
  SetSignal(g, 'Brightness', 40);
  Write(Bytes(g) + ' gear ' + BoolToStr(HasSignal(g, 'Gear'), True));
  m := NewMessage('EEC1');
  SetSignal(m, 'Torque', 25);
  Write(IntToHex(m.id, 8) + ' ' + BoolToStr(m.ext, True) + ' ' + MessageName(m) + ' ' + FloatToStr(GetSignal(m, 'Torque')));
end;
// expect: 100 8: 80 0C 00 00 00 00 00 00 speed 800
// expect: 100 8: 48 26 EC C8 00 00 00 00 speed 2450 load 100
// expect: SetSignal: value 500 is outside the range of signal 'CoolantTemp': -168 to 87 degC
// expect: 100 8: 48 26 EC C8 00 00 00 00
// expect: 200 2: 01 02 Neutral
// expect: 200 2: 02 28 gear False
// expect: 0CF004FE True EEC1 25
